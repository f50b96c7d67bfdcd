// call_filter.h -- makes the program's near calls compress better: the operand of
// each E8 (CALL rel32 after 66h, as the 16-bit code calls) becomes the target's
// absolute offset, so that calls of one routine repeat the same bytes.
//
// At each E8 byte whose next four bytes, a 32-bit word, have a high half of 0000 or
// FFFF: the low half becomes low + next (next: the offset just past the four bytes),
// and the high half is flipped when that sum wraps below next; the scan goes on past
// the four bytes. Any other byte is left alone. Both ways keep the high half 0000 or
// FFFF, so unfiltering finds the same places; a real call's high half becomes 0000.
#pragma once
#include <cstdint>
#include <vector>

namespace mz {

void filter_calls(std::vector<uint8_t> &image);
void unfilter_calls(std::vector<uint8_t> &image);

}  // namespace mz
