// lz_format.h -- the compressed data of methods 1-3 as the format defines it: the
// window, the symbol alphabets and the match lengths. The decoder and kovpack's
// encoder both take them from here.
#pragma once
#include <stdint.h>

constexpr uint16_t lz_window_size = 26624;   // farthest a match reaches back, and the decoder's window
constexpr uint16_t literal_symbols = 256;     // main symbols 0-255 are literal bytes
constexpr uint16_t main_symbols = 510;        // 256-509 are matches of lengths 3-256
constexpr uint16_t match_length_bias = 253;   // a match symbol minus this is its length
constexpr uint16_t shortest_match = literal_symbols - match_length_bias;   // 3
constexpr uint16_t longest_match = main_symbols - 1 - match_length_bias;   // 256
constexpr uint16_t length_code_symbols = 19;  // the code that codes the main code's lengths
constexpr uint16_t distance_symbols = 17;     // distance codes 0-16
constexpr uint16_t longest_code = 16;         // bits of the longest Huffman code
constexpr uint32_t largest_block = 65536;     // main symbols in a block (a count of 0 means this)
