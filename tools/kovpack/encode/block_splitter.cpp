// block_splitter.cpp -- recursive halving at the cheapest of the even cuts.
//
// Each step counts the symbols of every slice between candidate cuts once; the
// counts of the two sides of a cut are then sums of slices, so trying a cut costs
// two code plans (or two entropy sums), not a pass over the tokens.
#include "block_splitter.h"

#include <algorithm>
#include <cmath>

namespace kov::lz {

namespace {

void add_counts(SymbolCounts &to, const SymbolCounts &more)
{
    for (unsigned s = 0; s < main_symbols; ++s)
        to.main[s] += more.main[s];
    for (unsigned k = 0; k < distance_codes; ++k)
        to.distance[k] += more.distance[k];
    to.extra_bits += more.extra_bits;
    to.tokens += more.tokens;
}

SymbolCounts difference(const SymbolCounts &whole, const SymbolCounts &part)
{
    SymbolCounts rest;
    for (unsigned s = 0; s < main_symbols; ++s)
        rest.main[s] = whole.main[s] - part.main[s];
    for (unsigned k = 0; k < distance_codes; ++k)
        rest.distance[k] = whole.distance[k] - part.distance[k];
    rest.extra_bits = whole.extra_bits - part.extra_bits;
    rest.tokens = whole.tokens - part.tokens;
    return rest;
}

// Bits of the symbols in counts under ideal codes; used: how many occur.
double entropy_bits(const uint32_t *counts, unsigned symbols, unsigned &used)
{
    double total = 0, sum = 0;
    used = 0;
    for (unsigned s = 0; s < symbols; ++s)
        if (counts[s] != 0) {
            total += counts[s];
            sum += counts[s] * std::log2(double(counts[s]));
            ++used;
        }
    return total > 0 ? total * std::log2(total) - sum : 0;
}

uint64_t counts_cost(const SymbolCounts &counts, bool by_entropy)
{
    if (by_entropy) {
        // A header costs about 3.5 bits for each main symbol used, 3 for each
        // distance code and 80 for the rest.
        unsigned main_used, distances_used;
        double bits = entropy_bits(counts.main, main_symbols, main_used) +
                      entropy_bits(counts.distance, distance_codes, distances_used);
        return uint64_t(bits + counts.extra_bits + 3.5 * main_used + 3.0 * distances_used + 80);
    }
    BlockCodes codes;
    plan_block(counts, codes, false);
    return codes.header_bits + symbol_bits(counts, codes);
}

void split(const Token *tokens, size_t a, size_t b, size_t limit, const SplitEffort &effort,
           std::vector<size_t> &ends)
{
    size_t n = b - a;
    if (n >= 2 * effort.min_tokens) {
        unsigned parts = effort.parts;
        std::vector<SymbolCounts> slices(parts);
        std::vector<size_t> at(parts + 1);
        for (unsigned j = 0; j <= parts; ++j)
            at[j] = a + n * j / parts;
        SymbolCounts whole;
        for (unsigned j = 0; j < parts; ++j) {
            slices[j].add(tokens + at[j], at[j + 1] - at[j]);
            add_counts(whole, slices[j]);
        }
        // A run too long for one block is cut in any case.
        uint64_t best = n > limit ? UINT64_MAX : counts_cost(whole, effort.by_entropy);
        size_t best_cut = 0;
        SymbolCounts left;
        for (unsigned j = 1; j < parts; ++j) {
            add_counts(left, slices[j - 1]);
            size_t cut = at[j];
            if (cut - a < effort.min_tokens || b - cut < effort.min_tokens)
                continue;
            uint64_t c =
                counts_cost(left, effort.by_entropy) + counts_cost(difference(whole, left), effort.by_entropy);
            if (c < best) {
                best = c;
                best_cut = cut;
            }
        }
        if (best_cut != 0) {
            split(tokens, a, best_cut, limit, effort, ends);
            split(tokens, best_cut, b, limit, effort, ends);
            return;
        }
    }
    // Still too long (too short to cut by cost): cut by the limit.
    for (size_t end = a + limit; end < b; end += limit)
        ends.push_back(end);
    ends.push_back(b);
}

}  // namespace

uint64_t block_cost(const Token *tokens, size_t count, BlockCodes *codes)
{
    SymbolCounts counts;
    counts.add(tokens, count);
    BlockCodes local;
    BlockCodes &c = codes ? *codes : local;
    plan_block(counts, c);
    return c.header_bits + symbol_bits(counts, c);
}

std::vector<size_t> split_blocks(const Token *tokens, size_t count, size_t limit, const SplitEffort &effort)
{
    std::vector<size_t> ends;
    if (count > 0)
        split(tokens, 0, count, std::max<size_t>(limit, 1), effort, ends);
    return ends;
}

}  // namespace kov::lz
