// unix_entries.h -- symbolic links and folder modes, which the Linux programs make
// after every member file is written, so that no member is ever written through a
// link of the archive's. DOS has neither: its backend answers that no member is a
// link and makes nothing.
#pragma once
#include <stdint.h>

// Backend interface (unix_entries_impl.h):
//   const char *member_link_target();   the current member's link target, or nullptr
//   bool defer_link(const char *path, const char *target);
//                                       remembers a link to make at path; false
//                                       when it cannot be remembered
//   void make_deferred_entries(void (*link_not_made)(const char *path));
//                                       makes the links in archive order, then gives
//                                       the folders their modes; each link that
//                                       cannot be made is reported
#include "unix_entries_impl.h"
