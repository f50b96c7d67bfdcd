// block_writer.cpp -- choosing and writing a block's three codes.
#include "block_writer.h"

#include <algorithm>

#include "huffman_lengths.h"

namespace kov::lz {

namespace {

constexpr unsigned length_special_index = 3;  // 2 bits of zeros follow the first three lengths

unsigned small_length_bits(unsigned length) { return length < 7 ? 3 : length - 3; }

void put_small_length(BitWriter &out, unsigned length)
{
    if (length < 7) {
        out.put(length, 3);
        return;
    }
    out.put(7, 3);
    out.put(((1u << (length - 7)) - 1) << 1, length - 6);  // the 1 bits, then a 0
}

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
            unsigned take = std::min(run, 531u);
            items.push_back({2, uint16_t(take - 20)});
            run -= take;
        } else if (run >= 3) {
            unsigned take = run == 19 ? 18 : run;
            items.push_back({1, uint16_t(take - 3)});
            run -= take;
        } else {
            items.push_back({0, 0});
            --run;
        }
    }
}

// A run of zero lengths cut into the items that cost least under the code-length
// code's lengths (0: symbol not available).
void add_zero_run_costed(std::vector<LengthItem> &items, unsigned run, const uint8_t *code_lengths)
{
    constexpr uint32_t never = 1u << 30;
    auto cost = [&](unsigned symbol, unsigned extra) {
        return code_lengths[symbol] ? code_lengths[symbol] + extra : never;
    };
    uint32_t one = cost(0, 0), short_run = cost(1, 4), long_run = cost(2, 9);
    std::vector<uint32_t> best(run + 1, never);
    std::vector<uint16_t> take(run + 1, 0);
    best[0] = 0;
    uint32_t prefix_min = never;  // least best[j] for j <= r - 20
    unsigned prefix_at = 0;
    for (unsigned r = 1; r <= run; ++r) {
        if (best[r - 1] + one < best[r]) {
            best[r] = best[r - 1] + one;
            take[r] = 1;
        }
        for (unsigned k = 3; k <= 18 && k <= r; ++k)
            if (best[r - k] + short_run < best[r]) {
                best[r] = best[r - k] + short_run;
                take[r] = uint16_t(k);
            }
        if (r >= 20) {
            if (best[r - 20] < prefix_min) {
                prefix_min = best[r - 20];
                prefix_at = r - 20;
            }
            if (r - prefix_at <= 531 && prefix_min + long_run < best[r]) {
                best[r] = prefix_min + long_run;
                take[r] = uint16_t(r - prefix_at);
            }
        }
    }
    if (best[run] >= never) {
        add_zero_run(items, run);
        return;
    }
    size_t first = items.size();
    for (unsigned r = run; r > 0; r -= take[r]) {
        unsigned k = take[r];
        if (k == 1)
            items.push_back({0, 0});
        else if (k <= 18)
            items.push_back({1, uint16_t(k - 3)});
        else
            items.push_back({2, uint16_t(k - 20)});
    }
    std::reverse(items.begin() + long(first), items.end());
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
    if (only >= 0)
        return 10;
    unsigned n = last_used(lengths, count);
    uint64_t bits = 5;
    for (unsigned i = 0; i < n;) {
        bits += small_length_bits(lengths[i++]);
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
            while (zeros < 3 && i + zeros < n && lengths[i + zeros] == 0)
                ++zeros;
            out.put(zeros, 2);
            i += zeros;
        }
    }
}

unsigned length_item_extra_bits(const LengthItem &item) { return item.symbol == 1 ? 4 : item.symbol == 2 ? 9 : 0; }

// Lengths of a small code (the code-length code or the distance code), whose own
// length list is sent too: of the length limits, the one that makes the list and
// the symbols it codes cheapest. Long codes cost more in the list (7 + k: k + 4 bits).
uint64_t choose_small_code(const uint32_t *frequencies, unsigned count, bool special, uint8_t *lengths, bool exact)
{
    unsigned used = 0;
    for (unsigned s = 0; s < count; ++s)
        used += frequencies[s] != 0;
    uint64_t best = UINT64_MAX;
    uint8_t trial[length_code_symbols];
    // From the plain code down, while a tighter limit pays. Lengths up to 6 all take
    // 3 bits in the list, so limits below 6 cannot pay.
    for (unsigned limit = longest_code; limit >= 6 && (1u << limit) >= used; --limit) {
        huffman_lengths(frequencies, count, limit, trial);
        unsigned longest = *std::max_element(trial, trial + count);
        if (longest < limit)
            limit = longest;  // the limits in between give the same code
        uint64_t bits = small_list_bits(trial, count, special, -1);
        for (unsigned s = 0; s < count; ++s)
            bits += uint64_t(frequencies[s]) * trial[s];
        if (bits >= best)
            break;
        best = bits;
        std::copy(trial, trial + count, lengths);
        if (!exact)
            break;
    }
    return best;
}

// Items of the main lengths; zero runs cut as cheaply as the code-length code
// (lengths; none yet: nullptr) allows.
void list_main_lengths(const uint8_t *main_lengths, const uint8_t *code_lengths, std::vector<LengthItem> &items)
{
    items.clear();
    unsigned n = last_used(main_lengths, main_symbols);
    for (unsigned i = 0; i < n;) {
        if (main_lengths[i] != 0) {
            items.push_back({uint8_t(main_lengths[i] + 2), 0});
            ++i;
            continue;
        }
        unsigned run = 0;
        while (i + run < n && main_lengths[i + run] == 0)
            ++run;
        if (code_lengths)
            add_zero_run_costed(items, run, code_lengths);
        else
            add_zero_run(items, run);
        i += run;
    }
}

// Bits of the main code's header under limit: its length list and the code-length
// code's own list; symbols: the bits of the main symbols. Fills the main lengths and
// the code-length code.
uint64_t plan_main_code(const SymbolCounts &counts, unsigned limit, BlockCodes &codes, uint64_t &symbols, bool exact)
{
    huffman_lengths(counts.main, main_symbols, limit, codes.main_lengths);
    symbols = 0;
    for (unsigned s = 0; s < main_symbols; ++s)
        symbols += uint64_t(counts.main[s]) * codes.main_lengths[s];
    uint64_t best = UINT64_MAX;
    std::vector<LengthItem> items;
    uint8_t code_lengths[length_code_symbols];
    // Runs cut first the plain way, then as the code found makes cheapest.
    for (unsigned round = 0; round < (exact ? 2 : 1); ++round) {
        list_main_lengths(codes.main_lengths, round == 0 ? nullptr : codes.length_code_lengths, items);
        uint32_t frequencies[length_code_symbols] = {};
        for (const LengthItem &item : items)
            ++frequencies[item.symbol];
        int only = -1;
        uint64_t bits = 9;
        if (used_count(frequencies, length_code_symbols, only) == 1) {
            std::fill(code_lengths, code_lengths + length_code_symbols, uint8_t(0));
            bits += 10;
        } else {
            only = -1;
            bits += choose_small_code(frequencies, length_code_symbols, true, code_lengths, exact);
        }
        for (const LengthItem &item : items)
            bits += length_item_extra_bits(item);
        if (bits < best) {
            best = bits;
            codes.length_items = items;
            codes.length_code_only = only;
            std::copy(code_lengths, code_lengths + length_code_symbols, codes.length_code_lengths);
        }
    }
    return best;
}

}  // namespace

void plan_block(const SymbolCounts &counts, BlockCodes &codes, bool exact, bool tighter_limits)
{
    codes = BlockCodes{};
    uint64_t bits = 16;

    // Main code.
    if (used_count(counts.main, main_symbols, codes.main_only) == 1) {
        codes.length_code_only = 0;  // never read: any valid single code will do
        bits += 18 + small_list_bits(codes.length_code_lengths, length_code_symbols, true, 0);
    } else {
        codes.main_only = -1;
        uint64_t symbols = 0;
        uint64_t header = plan_main_code(counts, longest_code, codes, symbols, exact);
        if (exact && tighter_limits) {
            // A tighter limit makes the rare symbols dearer, but the lengths sent are
            // fewer and more alike: in small blocks that often pays.
            unsigned used = 0, longest = 0;
            for (unsigned s = 0; s < main_symbols; ++s) {
                used += counts.main[s] != 0;
                longest = std::max<unsigned>(longest, codes.main_lengths[s]);
            }
            BlockCodes trial;
            for (unsigned limit = longest - 1; limit >= 1 && (1u << limit) >= used; --limit) {
                uint64_t trial_symbols = 0;
                uint64_t trial_header = plan_main_code(counts, limit, trial, trial_symbols, exact);
                if (trial_header + trial_symbols >= header + symbols)
                    continue;
                header = trial_header;
                symbols = trial_symbols;
                std::copy(trial.main_lengths, trial.main_lengths + main_symbols, codes.main_lengths);
                std::copy(trial.length_code_lengths, trial.length_code_lengths + length_code_symbols,
                          codes.length_code_lengths);
                codes.length_items = trial.length_items;
                codes.length_code_only = trial.length_code_only;
            }
        }
        bits += header;
        canonical_codes(codes.main_lengths, main_symbols, codes.main_codes);
        if (codes.length_code_only < 0)
            canonical_codes(codes.length_code_lengths, length_code_symbols, codes.length_codes);
    }

    // Distance code; with no match at all, any one-symbol code will do.
    unsigned distances_used = used_count(counts.distance, distance_codes, codes.distance_only);
    if (distances_used == 0)
        codes.distance_only = 0;
    if (distances_used >= 2) {
        codes.distance_only = -1;
        choose_small_code(counts.distance, distance_codes, false, codes.distance_lengths, exact);
        canonical_codes(codes.distance_lengths, distance_codes, codes.distance_codes_);
    }
    bits += small_list_bits(codes.distance_lengths, distance_codes, false, codes.distance_only);
    codes.header_bits = bits;
}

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
        if (code > 1)
            out.put(t.v - (1u << (code - 1)), code - 1);
    }
}

}  // namespace kov::lz
