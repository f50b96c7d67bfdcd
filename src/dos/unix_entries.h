// unix_entries.h -- Unix modes and symbolic links, which the Linux programs give
// the members: a file its mode when it is closed, a folder its mode and a link its
// place after every member file is written, so that no member is ever written
// through a link of the archive's. DOS has neither: its backend keeps no mode and
// makes nothing.
#pragma once
#include <stdint.h>

// Backend interface (unix_entries_impl.h):
//   void set_member_mode(bool has_mode, uint16_t mode);
//                                       the Unix mode the member being read stores;
//                                       finish_member_file gives it in place of the
//                                       DOS attributes (none: the attributes decide)
//   bool defer_link(const char *path, const char *target);
//                                       remembers a link to make at path; false
//                                       when it cannot be remembered
//   void make_deferred_entries(void (*link_not_made)(const char *path));
//                                       makes the links in archive order, then gives
//                                       the folders their modes; each link that
//                                       cannot be made is reported
#include "unix_entries_impl.h"
