// compact_links.h -- KOVSFX's link members on Linux (the target in the member's
// extended headers): checked, then made at the end of the run.
#pragma once

#include "archive/extended_headers.h"
#include "dos/unix_entries.h"

namespace compact {

// True when the link was accepted (made once every file is written), false when refused.
bool compact_extract_link(const char *link_target);
// "Can't make link %s\n" with the path, and an error counted.
void link_not_made(const char *path);
inline void make_links() { make_deferred_entries(link_not_made); }

}  // namespace compact
