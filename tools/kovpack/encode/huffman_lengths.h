// huffman_lengths.h -- optimal code lengths under a length limit (package-merge).
#pragma once
#include <cstdint>

namespace kov::lz {

constexpr unsigned longest_code_limit = 16;

// Fills lengths[0..count) for the frequencies: 0 for unused symbols, a complete
// prefix code of at most max_length bits when two or more are used, and 1 for the
// only symbol when just one is. max_length must allow the used symbols (2^max >= used).
void huffman_lengths(const uint32_t *frequencies, unsigned count, unsigned max_length, uint8_t *lengths);

// Canonical codes for lengths: shorter codes first, equal lengths in symbol order.
void canonical_codes(const uint8_t *lengths, unsigned count, uint16_t *codes);

}  // namespace kov::lz
