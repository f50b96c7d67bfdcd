// image_model.h -- what the bits of a packed image mean, and where each bit's
// probability lives.
//
// Each step is a literal, a match with a new offset or a match that repeats the last
// offset ("rep"); a flag bit says which, in a context of the previous step's kind.
//   literal  a bit tree over the byte in a context of the top two bits of the byte
//            before it; after a match the byte at the last offset steers it (each bit
//            in a context of that byte's bit too, as long as the two agree)
//   match    its length less 1 (a gamma number), then the offset less 1 as a slot of
//            five bits (a bit tree, in a context of the length: the value itself
//            below 4, else twice the top bit's place plus the bit below it) and the
//            bits below those two, of even odds (they are all but random)
//   rep      its length (a gamma number, 1 and up)
// A gamma number n: k = floor(log2 n) as k ones and a zero (each in a context of
// its place), then the k bits of n below its top (in contexts of k and the bit).
//
// The probabilities are an array of 32-bit words (the stub multiplies by them); a
// context is a byte offset into it, the same numbers as in unpack_stub.asm. The
// first words of the area are the stub's own variables.
#pragma once
#include <cstdint>

namespace mz::model {

// Byte offsets of the contexts (unpack_stub.asm has the same table).
constexpr uint32_t is_match = 32;      // 3 words: by the previous kind
constexpr uint32_t is_rep = 48;        // 3 words: by the previous kind
constexpr uint32_t match_length = 64;  // 16 words: the unary part of the gamma number
constexpr uint32_t rep_length = 128;   // 16 words
// The bits below the top of a gamma number whose unary part starts at unary, for k:
// a row of 16 words, 64-aligned, at 17 * (unary + 4k) - 832 less 4k (the stub
// multiplies its pointer after the unary part by 17).
constexpr uint32_t gamma_row(uint32_t unary, uint32_t k) { return 17 * unary - 832 + 64 * k; }
constexpr uint32_t offset_slot = 2368;  // 4 bit trees of 256 words, by the length
constexpr uint32_t literal = 6464;      // 4 trees of 0x300 words, by the previous byte
constexpr uint32_t area_bytes = literal + 4 * 0x300 * 4;
constexpr uint32_t slot_tree_start = 8;  // the slot tree's first node: 5 bits reach 256

// What the stub's arithmetic takes for granted.
static_assert(is_rep == is_match + 16, "the stub finds is_rep 16 bytes past is_match");
static_assert(match_length + 64 <= rep_length && rep_length + 64 <= gamma_row(match_length, 0),
              "the unary parts hold 16 words each");
static_assert(gamma_row(match_length, 0) % 64 == 0 && gamma_row(rep_length, 0) % 64 == 0,
              "the stub finds a row's start by its alignment");
static_assert(gamma_row(match_length, 16) <= gamma_row(rep_length, 0) && gamma_row(rep_length, 16) <= offset_slot,
              "16 rows of 16 words for each gamma number");
static_assert(offset_slot % 16 == 0 && literal % 16 == 0, "the stub points DS at the trees");
static_assert(offset_slot + 4 * 1024 <= literal, "four slot trees of 256 words");

enum Kind : uint32_t { kind_literal = 0, kind_match = 1, kind_rep = 2 };

inline uint32_t floor_log2(uint32_t v) { return 31 - uint32_t(__builtin_clz(v)); }

// Puts each symbol as bits through sink.bit(context, bit) and sink.direct(value,
// count) (count bits of even odds): the encoder and the pricer are such sinks.
template <class Sink> void put_gamma(Sink &sink, uint32_t unary, uint32_t n)
{
    uint32_t k = floor_log2(n);
    for (uint32_t i = 0; i < k; ++i)
        sink.bit(unary + 4 * i, 1);
    sink.bit(unary + 4 * k, 0);
    for (uint32_t j = k; j-- > 0;)
        sink.bit(gamma_row(unary, k) + 4 * j, (n >> j) & 1u);
}

inline uint32_t literal_tree(uint8_t previous_byte) { return literal + (previous_byte >> 6) * 0x300 * 4; }

// match_byte matters only when matched (the previous step was a match or a rep).
template <class Sink> void put_literal(Sink &sink, Kind previous, uint8_t previous_byte, uint8_t byte, bool matched,
                                       uint8_t match_byte)
{
    sink.bit(is_match + 4 * previous, 0);
    uint32_t tree = literal_tree(previous_byte);
    uint32_t node = 1;
    for (int i = 7; i >= 0; --i) {
        uint32_t bit = (byte >> i) & 1u;
        uint32_t context = node;
        if (matched) {
            uint32_t match_bit = (match_byte >> i) & 1u;
            context += 0x100 + (match_bit << 8);
            matched = match_bit == bit;
        }
        sink.bit(tree + 4 * context, bit);
        node = node * 2 + bit;
    }
}

template <class Sink> void put_rep(Sink &sink, Kind previous, uint32_t length)
{
    sink.bit(is_match + 4 * previous, 1);
    sink.bit(is_rep + 4 * previous, 1);
    put_gamma(sink, rep_length, length);
}

// The slot of offset less 1: the value itself below 4, else 2k plus the bit below
// the top one (k: the top bit's place), with k - 1 bits left below.
inline uint32_t offset_slot_of(uint32_t v)
{
    if (v < 4)
        return v;
    uint32_t k = floor_log2(v);
    return 2 * k + ((v >> (k - 1)) & 1u);
}
inline uint32_t bits_below_slot(uint32_t slot) { return slot < 4 ? 0 : (slot >> 1) - 1; }

template <class Sink> void put_match(Sink &sink, Kind previous, uint32_t offset, uint32_t length)
{
    sink.bit(is_match + 4 * previous, 1);
    sink.bit(is_rep + 4 * previous, 0);
    put_gamma(sink, match_length, length - 1);
    uint32_t v = offset - 1;
    uint32_t slot = offset_slot_of(v);
    uint32_t tree = offset_slot + 1024 * (length - 2 < 3 ? length - 2 : 3);
    uint32_t node = slot_tree_start;
    for (int i = 4; i >= 0; --i) {
        uint32_t bit = (slot >> i) & 1u;
        sink.bit(tree + 4 * node, bit);
        node = node * 2 + bit;
    }
    if (uint32_t below = bits_below_slot(slot); below > 0)
        sink.direct(v & ((1u << below) - 1), below);
}

}  // namespace mz::model
