// listing.h -- the list and verbose list commands.
#pragma once
#include <stdint.h>

namespace full {

// Lists the current member; 1 when listed, 0 when -n left it out.
int list_member(uint32_t files_processed, uint32_t member_index);
void print_list_header();
// "%5d files  %10ld %10ld %u.%03u %s%s\n" with the ratio of the two sums.
void print_totals_line(uint32_t files, int32_t original, int32_t compressed);

}  // namespace full
