// optimal_parser.h -- method 1: every match length at every position considered, the
// cheapest path under the block's own codes, blocks split where separate codes pay.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lz_tokens.h"

namespace kov::lz {

// Codes data[begin, end) into out. Matches may reach back before begin, never past end.
void parse_optimal(const uint8_t *data, size_t begin, size_t end, uint32_t block_limit, BitWriter &out);

}  // namespace kov::lz
