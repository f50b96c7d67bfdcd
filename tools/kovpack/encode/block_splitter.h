// block_splitter.h -- where a run of tokens is cut into blocks: wherever two blocks
// with codes of their own cost less, headers included, than one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "block_writer.h"
#include "lz_tokens.h"

namespace kov::lz {

struct SplitEffort {
    unsigned parts;     // cuts tried in a run: at each of parts - 1 even steps
    size_t min_tokens;  // no block shorter than this is cut off
    bool by_entropy;    // cuts weighed by the symbols' entropy and a header estimate
                        // (quicker), else by the codes planned for each side
};

// Bits of tokens[0, count) as one block; its codes in codes when given.
uint64_t block_cost(const Token *tokens, size_t count, BlockCodes *codes = nullptr);

// The ends of the blocks of tokens[0, count) in order, none longer than limit.
std::vector<size_t> split_blocks(const Token *tokens, size_t count, size_t limit, const SplitEffort &effort);

}  // namespace kov::lz
