// optimal_parser.h -- method 1: every match length at every position considered, the
// cheapest path under the block's own codes, blocks split where separate codes pay.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lz_tokens.h"

namespace kov::lz {

// What the parse carries into one of its chunks after the first: a parse of the same
// data to an end at least max_match bytes past the chunk's start has written the same
// bits before it and stands there alike, so it can go on from here.
struct OptimalCheckpoint {
    size_t start = 0;   // the chunk's first position in data
    uint64_t bits = 0;  // bits written before it
    std::vector<int32_t> tree_heads, tree_children;
    std::vector<uint32_t> model;  // the cost model, as it stands
};

// Where a block of the parse ends: its last position + 1 in data and the bits written
// up to there.
struct BlockEnd {
    size_t end;
    uint64_t bits;
};

// Codes data[begin, end) into out. Matches may reach back before begin, never past end.
// checkpoints: when given, one is added for each chunk after the first; block_ends:
// when given, each block's end is added.
void parse_optimal(const uint8_t *data, size_t begin, size_t end, uint32_t block_limit, BitWriter &out,
                   std::vector<OptimalCheckpoint> *checkpoints = nullptr, std::vector<BlockEnd> *block_ends = nullptr);

// The checkpoint of checkpoints (of a parse of the same data and begin to a farther
// end) from which the parse of data[begin, end) can go on; nothing when none serves.
const OptimalCheckpoint *checkpoint_for(const std::vector<OptimalCheckpoint> &checkpoints, size_t end);
// Codes data[from.start, end) into out as parse_optimal(data, begin, end) goes on from
// from, which checkpoint_for gave for end.
void resume_optimal(const uint8_t *data, size_t end, uint32_t block_limit, const OptimalCheckpoint &from,
                    BitWriter &out);

}  // namespace kov::lz
