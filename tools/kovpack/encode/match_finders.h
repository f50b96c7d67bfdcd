// match_finders.h -- the encoder's searches for earlier occurrences within the
// window: hash chains (lazy and greedy parsing) and binary trees (every match length
// at a position, for the optimal parser).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lz_tokens.h"

namespace kov::lz {

constexpr unsigned ring_size = 32768;  // a power of two above window_size
constexpr unsigned ring_mask = ring_size - 1;

struct Match {
    uint16_t length;
    uint16_t distance;
};

// A three-byte match far away costs more than its literals.
constexpr unsigned far_short_match = 8192;
inline bool worth_taking(const Match &m)
{
    return m.length > min_match || (m.length == min_match && m.distance <= far_short_match);
}

// Bytes equal at a and b, up to limit.
inline unsigned common_length(const uint8_t *a, const uint8_t *b, unsigned limit)
{
    unsigned n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + unsigned(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

inline uint32_t hash3(const uint8_t *p, unsigned bits)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 0x9E3779B1u) >> (32 - bits);
}

inline uint32_t load32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint32_t hash4(const uint8_t *p, unsigned bits) { return (load32(p) * 0x9E3779B1u) >> (32 - bits); }

// Hash bits for size bytes of data: tables no larger than the data needs.
inline unsigned hash_bits_for(size_t size, unsigned most)
{
    unsigned bits = 10;
    while (bits < most && (size_t(1) << bits) < 2 * size)
        ++bits;
    return bits;
}

// Chains of the positions with the same four bytes (by hash), nearest first; three-
// byte matches are looked up in a table of the last position of each three bytes.
class HashChains {
public:
    static constexpr unsigned most_hash_bits = 16;

    // Matches end before size; positions from first on are searched back into.
    // most_bits: the largest four-byte table.
    HashChains(const uint8_t *data, size_t size, size_t first = 0, unsigned most_bits = most_hash_bits)
        : data_(data), size_(size), next_(first), bits_(hash_bits_for(size - first, most_bits)),
          bits3_(hash_bits_for(size - first, most_hash_bits)),
          head4_(tables().head4), head3_(tables().head3), prev_(tables().prev)
    {
        head4_.assign(size_t(1) << bits_, -1);
        head3_.assign(size_t(1) << bits3_, -1);
        // A link is read only for a position within the window, written when it was
        // inserted: the ring needs no clearing.
        prev_.resize(ring_size);
    }
    HashChains(const HashChains &) = delete;
    HashChains &operator=(const HashChains &) = delete;

    // Adds every position below end to the chains.
    void insert_up_to(size_t end)
    {
        for (; next_ < end; ++next_) {
            if (next_ + 4 <= size_) {
                uint32_t h = hash4(data_ + next_, bits_);
                prev_[next_ & ring_mask] = head4_[h];
                head4_[h] = int32_t(next_);
            }
            if (next_ + 3 <= size_)
                head3_[hash3(data_ + next_, bits3_)] = int32_t(next_);
        }
    }

    // Leaves the positions below pos out of the chains.
    void skip_to(size_t pos)
    {
        if (next_ < pos)
            next_ = pos;
    }

    // The longest match at pos (positions below pos inserted first), searching at
    // most depth candidates and stopping at nice bytes.
    Match longest(size_t pos, unsigned depth, unsigned nice)
    {
        insert_up_to(pos);
        Match best{0, 0};
        size_t left = size_ - pos;
        if (left < min_match)
            return best;
        unsigned limit = left < max_match ? unsigned(left) : max_match;
        if (nice > limit)
            nice = limit;
        const uint8_t *here = data_ + pos;
        unsigned best_length = min_match;  // the chains look for four bytes and more
        int32_t candidate = left >= 4 ? head4_[hash4(here, bits_)] : -1;
        uint32_t head = load32(here);
        while (candidate >= 0 && depth-- > 0) {
            size_t distance = pos - size_t(candidate);
            if (distance > window_size)
                break;
            const uint8_t *there = data_ + candidate;
            // Longer than the best only if its first four bytes and the four that end
            // one past the best agree.
            if (best_length < limit && load32(there + best_length - 3) == load32(here + best_length - 3) &&
                load32(there) == head) {
                unsigned length = 4 + common_length(here + 4, there + 4, limit - 4);
                if (length > best_length) {
                    best_length = length;
                    best = Match{uint16_t(length), uint16_t(distance)};
                    if (length >= nice)
                        break;
                }
            }
            candidate = prev_[size_t(candidate) & ring_mask];
        }
        if (best.length == 0) {
            int32_t three = head3_[hash3(here, bits3_)];
            if (three >= 0 && pos - size_t(three) <= window_size && std::memcmp(data_ + three, here, 3) == 0)
                best = Match{uint16_t(min_match), uint16_t(pos - size_t(three))};
        }
        return best;
    }

private:
    // Kept per thread, one set of chains at a time: no allocation (and page faults)
    // per member.
    struct Tables {
        std::vector<int32_t> head4, head3, prev;
    };
    static Tables &tables()
    {
        thread_local Tables t;
        return t;
    }

    const uint8_t *data_;
    size_t size_;
    size_t next_;
    unsigned bits_;
    unsigned bits3_;
    std::vector<int32_t> &head4_;
    std::vector<int32_t> &head3_;
    std::vector<int32_t> &prev_;
};

// Binary trees over the positions of each hash bucket, ordered by the bytes that
// follow them. Each step inserts the position and reports the matches of strictly
// increasing length that the descent meets (nearest first for each length).
class BinaryTrees {
public:
    static constexpr unsigned hash_bits = 16;

    BinaryTrees(const uint8_t *data, size_t size) : data_(data), size_(size), head_(1u << hash_bits, -1), children_(2 * ring_size, -1) {}

    // The trees as they stand, by position: trees over other data with the same bytes
    // at the same positions go on from them alike.
    struct State {
        std::vector<int32_t> head, children;
    };
    State state() const { return {head_, children_}; }
    void restore(const State &state)
    {
        head_ = state.head;
        children_ = state.children;
    }

    // Inserts pos and appends its matches to out; returns how many were appended.
    unsigned advance(size_t pos, unsigned depth, unsigned nice, std::vector<Match> *out)
    {
        size_t left = size_ - pos;
        if (left < min_match)
            return 0;
        unsigned limit = left < max_match ? unsigned(left) : max_match;
        if (nice > limit)
            nice = limit;
        const uint8_t *here = data_ + pos;
        uint32_t h = hash3(here, hash_bits);
        int32_t node = head_[h];
        head_[h] = int32_t(pos);
        int32_t *pending_less = &children_[2 * (pos & ring_mask)];
        int32_t *pending_greater = pending_less + 1;
        unsigned less_length = 0, greater_length = 0, best = min_match - 1, found = 0;
        while (node >= 0 && pos - size_t(node) <= window_size && depth-- > 0) {
            const uint8_t *there = data_ + node;
            unsigned length = less_length < greater_length ? less_length : greater_length;
            length += common_length(here + length, there + length, limit - length);
            int32_t *node_children = &children_[2 * (size_t(node) & ring_mask)];
            if (length > best) {
                best = length;
                if (out)
                    out->push_back(Match{uint16_t(length), uint16_t(pos - size_t(node))});
                ++found;
                if (length >= nice) {
                    *pending_less = node_children[0];
                    *pending_greater = node_children[1];
                    return found;
                }
            }
            if (length >= limit) {
                // Equal as far as can be compared: take its place.
                *pending_less = node_children[0];
                *pending_greater = node_children[1];
                return found;
            }
            if (there[length] < here[length]) {
                *pending_less = node;
                pending_less = &node_children[1];
                less_length = length;
                node = *pending_less;
            } else {
                *pending_greater = node;
                pending_greater = &node_children[0];
                greater_length = length;
                node = *pending_greater;
            }
        }
        *pending_less = -1;
        *pending_greater = -1;
        return found;
    }

private:
    const uint8_t *data_;
    size_t size_;
    std::vector<int32_t> head_;
    std::vector<int32_t> children_;
};

}  // namespace kov::lz
