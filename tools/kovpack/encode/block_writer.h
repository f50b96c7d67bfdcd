// block_writer.h -- the codes of one block, their cost and their bits: block header
// (symbol count, code-length code, main lengths, distance lengths), then the symbols.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lz_tokens.h"

namespace kov::lz {

struct SymbolCounts {
    uint32_t main[main_symbols] = {};
    uint32_t distance[distance_codes] = {};
    uint32_t extra_bits = 0;  // distance extra bits of all matches
    uint32_t tokens = 0;

    void add(const Token &t)
    {
        ++main[t.symbol];
        ++tokens;
        if (is_match(t)) {
            unsigned code = distance_code(t.v);
            ++distance[code];
            extra_bits += distance_extra_bits(code);
        }
    }
    void add(const Token *tokens_, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            add(tokens_[i]);
    }
};

// One entry of the coded main-length list: a code-length symbol and its extra bits.
struct LengthItem {
    uint8_t symbol;  // 0: one zero, 1: 3-18 zeros, 2: 20-531 zeros, 3-18: length 1-16
    uint16_t extra;
};

struct BlockCodes {
    uint8_t main_lengths[main_symbols] = {};
    uint8_t distance_lengths[distance_codes] = {};
    uint8_t length_code_lengths[length_code_symbols] = {};
    uint16_t main_codes[main_symbols] = {};
    uint16_t distance_codes_[distance_codes] = {};
    uint16_t length_codes[length_code_symbols] = {};
    int main_only = -1;         // the one symbol of a one-symbol main code, else -1
    int distance_only = -1;     // likewise for distances (0 when no match is coded)
    int length_code_only = -1;  // likewise for the code-length code
    std::vector<LengthItem> length_items;
    uint64_t header_bits = 0;
};

// Chooses the codes of a block from its counts. Not exact: the plain codes, not the
// cheapest ways to send them (a few bits more; for weighing cuts). tighter_limits:
// exact codes also try every tighter length limit of the main code (the fast method
// leaves that out: it costs it about a third of its speed for a tenth of a percent).
void plan_block(const SymbolCounts &counts, BlockCodes &codes, bool exact = true, bool tighter_limits = true);
// Bits of the block's symbols under codes (header excluded).
uint64_t symbol_bits(const SymbolCounts &counts, const BlockCodes &codes);
// Writes the block: count, codes, symbols.
void write_block(BitWriter &out, const Token *tokens, size_t count, const BlockCodes &codes);

}  // namespace kov::lz
