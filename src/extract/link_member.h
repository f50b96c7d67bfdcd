// link_member.h -- a member that the Linux programs make a symbolic link (its
// target in the member's extended headers): checked, then made at the end of the run.
#pragma once

#include "archive/extended_headers.h"
#include "dos/unix_entries.h"

namespace full {

// True when the link was accepted (made once every file is written), false when refused.
bool extract_link_member(const char *link_target);
// "Can't make link %s\n" with the path, and an error counted.
void link_not_made(const char *path);
// The end of the run: the accepted links are made; one that cannot be is an error.
inline void make_links() { make_deferred_entries(link_not_made); }

}  // namespace full
