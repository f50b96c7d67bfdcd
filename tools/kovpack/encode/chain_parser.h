// chain_parser.h -- methods 2 and 3 over hash chains: lazy matching priced in bits,
// its tokens cut into blocks where that pays; greedy matching in blocks of a count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "block_splitter.h"
#include "lz_tokens.h"

namespace kov::lz {

// Effort of the hash-chain parsers.
struct ChainEffort {
    unsigned depth;         // candidates searched per position
    unsigned nice;          // a match this long ends the search
    unsigned lazy_limit;    // lazy parsing: a match this long is taken at once (0: greedy)
    unsigned good_length;   // lazy parsing: past a match this long, the next position is
                            // searched a quarter as deep
    unsigned block_tokens;  // tokens collected, then cut into blocks
    SplitEffort split;      // parts 0: blocks of block_tokens
    unsigned insert_limit;  // greedy parsing: positions inside a longer match are not
                            // all added to the chains
};
constexpr ChainEffort lazy_effort{128, 128, 32, 8, 65536, {16, 1024, true}, 0};
constexpr ChainEffort greedy_effort{8, 24, 0, 0, 32768, {0, 0, false}, 32};

// Codes data[begin, end) into out. Matches may reach back before begin, never past end.
// block_limit: tokens per block (0: the effort's own).
void parse_with_chains(const uint8_t *data, size_t begin, size_t end, const ChainEffort &effort,
                       uint32_t block_limit, BitWriter &out);

}  // namespace kov::lz
