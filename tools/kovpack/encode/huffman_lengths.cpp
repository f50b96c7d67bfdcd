// huffman_lengths.cpp -- a plain Huffman code, or package-merge over the used
// symbols when that code is too long.
//
// Level 0 holds the leaves alone; each higher level merges the leaves with the
// pairs of the level below. Taking the 2n - 2 lightest items of the top level, each
// leaf's code length is the number of levels whose selection reaches it, and the
// selection of a level is always a prefix of its list, so counts are enough.
#include "huffman_lengths.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kov::lz {

namespace {

// Unlimited code lengths of weights sorted upward, in place (Moffat and Katajainen):
// the first pass builds the tree in the array, the second turns parents into
// depths, the third depths of internal nodes into leaf lengths.
void minimum_redundancy(uint64_t *a, size_t n)
{
    size_t root = 0, leaf = 2;
    a[0] += a[1];
    for (size_t next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = next;
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = next;
        } else {
            a[next] += a[leaf++];
        }
    }
    a[n - 2] = 0;
    for (size_t next = n - 2; next-- > 0;)
        a[next] = a[a[next]] + 1;
    long available = 1, used = 0, depth = 0;
    long internal = long(n) - 2, next = long(n) - 1;
    while (available > 0) {
        while (internal >= 0 && long(a[internal]) == depth) {
            ++used;
            --internal;
        }
        while (available > used) {
            a[next--] = uint64_t(depth);
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

}  // namespace

void huffman_lengths(const uint32_t *frequencies, unsigned count, unsigned max_length, uint8_t *lengths)
{
    std::fill(lengths, lengths + count, uint8_t(0));
    // Used symbols by frequency, then by symbol: frequency above, symbol below. The
    // buffers stay with the thread: codes are planned often.
    thread_local std::vector<uint64_t> keys, plain;
    thread_local std::vector<unsigned> used;
    keys.clear();
    for (unsigned s = 0; s < count; ++s)
        if (frequencies[s] != 0)
            keys.push_back(uint64_t(frequencies[s]) << 32 | s);
    size_t n = keys.size();
    if (n == 0)
        return;
    if (n == 1) {
        lengths[uint32_t(keys[0])] = 1;
        return;
    }
    std::sort(keys.begin(), keys.end());
    used.resize(n);
    plain.resize(n);
    for (size_t i = 0; i < n; ++i) {
        used[i] = uint32_t(keys[i]);
        plain[i] = keys[i] >> 32;
    }

    // The plain Huffman code when it keeps within the limit.
    minimum_redundancy(plain.data(), n);
    if (plain[0] <= max_length) {
        for (size_t i = 0; i < n; ++i)
            lengths[used[i]] = uint8_t(plain[i]);
        return;
    }

    // levels[d][i] = (weight, is a package)
    std::vector<std::vector<std::pair<uint64_t, bool>>> levels(max_length);
    for (unsigned s : used)
        levels[0].push_back({frequencies[s], false});
    for (unsigned d = 1; d < max_length; ++d) {
        const auto &below = levels[d - 1];
        auto &merged = levels[d];
        merged.reserve(n + below.size() / 2);
        size_t leaf = 0, pair = 0, pairs = below.size() / 2;
        while (leaf < n || pair < pairs) {
            uint64_t package = pair < pairs ? below[2 * pair].first + below[2 * pair + 1].first : 0;
            if (leaf < n && (pair >= pairs || frequencies[used[leaf]] <= package)) {
                merged.push_back({frequencies[used[leaf]], false});
                ++leaf;
            } else {
                merged.push_back({package, true});
                ++pair;
            }
        }
    }
    size_t take = 2 * n - 2;
    for (unsigned d = max_length; d-- > 0;) {
        size_t packages = 0;
        for (size_t i = 0; i < take; ++i)
            packages += levels[d][i].second ? 1 : 0;
        for (size_t i = 0; i < take - packages; ++i)
            ++lengths[used[i]];
        take = 2 * packages;
    }
}

void canonical_codes(const uint8_t *lengths, unsigned count, uint16_t *codes)
{
    unsigned per_length[longest_code_limit + 2] = {};
    for (unsigned s = 0; s < count; ++s)
        ++per_length[lengths[s]];
    per_length[0] = 0;
    unsigned next[longest_code_limit + 2] = {};
    unsigned code = 0;
    for (unsigned length = 1; length <= longest_code_limit; ++length) {
        code = (code + per_length[length - 1]) << 1;
        next[length] = code;
    }
    for (unsigned s = 0; s < count; ++s)
        codes[s] = lengths[s] != 0 ? uint16_t(next[lengths[s]]++) : 0;
}

}  // namespace kov::lz
