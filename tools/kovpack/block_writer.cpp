// block_writer.cpp -- choosing and writing a block's three codes.
#include "block_writer.h"

#include <algorithm>

#include "huffman_lengths.h"

namespace kov::lz {

namespace {

// Chooses the codes of one block and writes the block with them. plan_block derives code lengths
// from the symbol counts, turns the main lengths into run items with a code of their own, and adds
// up the header's size. write_block then puts out the token count, the three code descriptions and
// the tokens. The size functions and the put functions follow the same layout step by step, so a
// change to one needs the same change in the other. symbol_bits gives the cost of the tokens,
// which header_bits leaves out.
constexpr unsigned length_special_index = 3;  // 2 bits of zeros follow the first three lengths

// From 7 on, each further step costs one more bit: 6 takes 3 bits, 7 takes 4 and 9 takes 6.
unsigned small_length_bits(unsigned length) { return length < 7 ? 3 : length - 3; }

void put_small_length(BitWriter &out, unsigned length)
{
    if (length < 7) {
        out.put(length, 3);
        return;
    }
    out.put(7, 3);
    // Length 9 writes 111 above and then 110 here: two 1 bits for the steps past 7, and the 0 that
    // ends them.
    out.put(((1u << (length - 7)) - 1) << 1, length - 6);  // the 1 bits, then a 0
}

// only ends up as the last symbol in use, or -1 when there is none. It names a single-symbol code
// just when the return value is 1, so callers with more symbols set it back to -1.
unsigned used_count(const uint32_t *frequencies, unsigned count, int &only)
{
    unsigned used = 0;
    only = -1;
    for (unsigned s = 0; s < count; ++s)
        if (frequencies[s] != 0) {
            ++used;
            only = int(s);
        }
    return used;
}

// A run of zero lengths as code-length symbols.
void add_zero_run(std::vector<LengthItem> &items, unsigned run)
{
    while (run > 0) {
        if (run >= 20) {
            // Symbol 2 has 9 extra bits and so covers runs of 20 to 20 + 511 = 531; a longer run
            // takes several items.
            unsigned take = std::min(run, 531u);
            items.push_back({2, uint16_t(take - 20)});
            run -= take;
        } else if (run >= 3) {
            // Symbol 1 has 4 extra bits and covers 3 to 18, which leaves 19 to neither symbol. It
            // is sent as 18 and then a single zero.
            unsigned take = run == 19 ? 18 : run;
            items.push_back({1, uint16_t(take - 3)});
            run -= take;
        } else {
            items.push_back({0, 0});
            --run;
        }
    }
}

unsigned last_used(const uint8_t *lengths, unsigned count)
{
    unsigned n = count;
    while (n > 0 && lengths[n - 1] == 0)
        --n;
    return n;
}

// Bits of a small code's length list (count field 5 bits), special zero run included.
uint64_t small_list_bits(const uint8_t *lengths, unsigned count, bool special, int only)
{
    // A single-symbol code is a zero count in 5 bits and the symbol in 5 more.
    if (only >= 0)
        return 10;
    unsigned n = last_used(lengths, count);
    uint64_t bits = 5;
    for (unsigned i = 0; i < n;) {
        bits += small_length_bits(lengths[i++]);
        // Up to three zeros right after the third length are covered by the 2-bit field alone, so
        // they are skipped here without adding their 3 bits each. A list shorter than three
        // lengths has no such field.
        if (special && i == length_special_index) {
            bits += 2;
            unsigned zeros = 0;
            while (zeros < 3 && i < n && lengths[i] == 0) {
                ++zeros;
                ++i;
            }
        }
    }
    return bits;
}

void put_small_list(BitWriter &out, const uint8_t *lengths, unsigned count, bool special, int only)
{
    if (only >= 0) {
        out.put(0, 5);
        out.put(unsigned(only), 5);
        return;
    }
    unsigned n = last_used(lengths, count);
    out.put(n, 5);
    for (unsigned i = 0; i < n;) {
        put_small_length(out, lengths[i++]);
        if (special && i == length_special_index) {
            unsigned zeros = 0;
            // Counting stops at n, because lengths past the last used one are implied by the count
            // and must not be announced again.
            while (zeros < 3 && i + zeros < n && lengths[i + zeros] == 0)
                ++zeros;
            out.put(zeros, 2);
            i += zeros;
        }
    }
}

unsigned length_item_extra_bits(const LengthItem &item) { return item.symbol == 1 ? 4 : item.symbol == 2 ? 9 : 0; }

}  // namespace

void plan_block(const SymbolCounts &counts, BlockCodes &codes)
{
    codes = BlockCodes{};
    // The block starts with its token count in 16 bits.
    uint64_t bits = 16;

    // Main code.
    if (used_count(counts.main, main_symbols, codes.main_only) == 1) {
        // A zero count and the symbol, 9 bits each.
        bits += 18;
    } else {
        codes.main_only = -1;
        huffman_lengths(counts.main, main_symbols, longest_code, codes.main_lengths);
        canonical_codes(codes.main_lengths, main_symbols, codes.main_codes);
        unsigned n = last_used(codes.main_lengths, main_symbols);
        for (unsigned i = 0; i < n;) {
            if (codes.main_lengths[i] != 0) {
                // Symbols 0 to 2 stand for zero runs, so a length of 5 becomes symbol 7.
                codes.length_items.push_back({uint8_t(codes.main_lengths[i] + 2), 0});
                ++i;
                continue;
            }
            unsigned run = 0;
            while (i + run < n && codes.main_lengths[i + run] == 0)
                ++run;
            add_zero_run(codes.length_items, run);
            i += run;
        }
        uint32_t frequencies[length_code_symbols] = {};
        for (const LengthItem &item : codes.length_items)
            ++frequencies[item.symbol];
        // When the items all share one symbol, no code is built. The code lengths stay 0 from the
        // reset above, so the sum below counts only the extra bits of such items.
        if (used_count(frequencies, length_code_symbols, codes.length_code_only) != 1) {
            codes.length_code_only = -1;
            huffman_lengths(frequencies, length_code_symbols, longest_code, codes.length_code_lengths);
            canonical_codes(codes.length_code_lengths, length_code_symbols, codes.length_codes);
        }
        bits += 9;
        for (const LengthItem &item : codes.length_items)
            bits += codes.length_code_lengths[item.symbol] + length_item_extra_bits(item);
    }
    if (codes.main_only >= 0) {
        codes.length_code_only = 0;  // never read: any valid single code will do
    }
    bits += small_list_bits(codes.length_code_lengths, length_code_symbols, true, codes.length_code_only);

    // Distance code; with no match at all, any one-symbol code will do.
    unsigned distances_used = used_count(counts.distance, distance_codes, codes.distance_only);
    if (distances_used == 0)
        codes.distance_only = 0;
    if (distances_used >= 2) {
        codes.distance_only = -1;
        huffman_lengths(counts.distance, distance_codes, longest_code, codes.distance_lengths);
        canonical_codes(codes.distance_lengths, distance_codes, codes.distance_codes_);
    }
    bits += small_list_bits(codes.distance_lengths, distance_codes, false, codes.distance_only);
    codes.header_bits = bits;
}

// A code with a single symbol costs nothing per token, so its counts are left out and only the
// extra bits remain.
uint64_t symbol_bits(const SymbolCounts &counts, const BlockCodes &codes)
{
    uint64_t bits = counts.extra_bits;
    if (codes.main_only < 0)
        for (unsigned s = 0; s < main_symbols; ++s)
            bits += uint64_t(counts.main[s]) * codes.main_lengths[s];
    if (codes.distance_only < 0)
        for (unsigned k = 0; k < distance_codes; ++k)
            bits += uint64_t(counts.distance[k]) * codes.distance_lengths[k];
    return bits;
}

// codes must have been planned from the counts of these same tokens: a symbol that was not counted
// has length 0 and would leave no bits in the output.
void write_block(BitWriter &out, const Token *tokens, size_t count, const BlockCodes &codes)
{
    out.put(uint32_t(count) & 0xFFFF, 16);  // 65536 is written as 0
    put_small_list(out, codes.length_code_lengths, length_code_symbols, true, codes.length_code_only);
    if (codes.main_only >= 0) {
        out.put(0, 9);
        out.put(unsigned(codes.main_only), 9);
    } else {
        out.put(last_used(codes.main_lengths, main_symbols), 9);
        for (const LengthItem &item : codes.length_items) {
            // With a single item symbol the reader knows it already, so just the extra bits are
            // written.
            if (codes.length_code_only < 0)
                out.put(codes.length_codes[item.symbol], codes.length_code_lengths[item.symbol]);
            out.put(item.extra, length_item_extra_bits(item));
        }
    }
    put_small_list(out, codes.distance_lengths, distance_codes, false, codes.distance_only);

    bool main_coded = codes.main_only < 0;
    bool distance_coded = codes.distance_only < 0;
    for (size_t i = 0; i < count; ++i) {
        const Token &t = tokens[i];
        if (main_coded)
            out.put(codes.main_codes[t.symbol], codes.main_lengths[t.symbol]);
        if (!is_match(t))
            continue;
        unsigned code = distance_code(t.v);
        if (distance_coded)
            out.put(codes.distance_codes_[code], codes.distance_lengths[code]);
        // Codes 0 and 1 stand for one value each. Above that the top bit is implied and the rest
        // follows: for code 5, a v of 21 writes 21 - 16 = 5 in 4 bits.
        if (code > 1)
            out.put(t.v - (1u << (code - 1)), code - 1);
    }
}

}  // namespace kov::lz
