// listing.h -- the list and verbose list commands.
#pragma once
#include <stdint.h>

#include "archive/archive_driver.h"

namespace full {

// Lists the current member and adds it to the pass's sums; true when listed, false
// when -n left it out.
bool list_member(ArchivePass &pass);
void print_list_header();
// "%5d files  %10ld %10ld %u.%03u %s%s\n" with the ratio of the two sums.
void print_totals_line(uint32_t files, int32_t original, int32_t compressed);

}  // namespace full
