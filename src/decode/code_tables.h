// code_tables.h -- the canonical Huffman codes of a block: their length lists, the
// direct lookup tables with trees below them, and the one lookup procedure.
//
// A table or node entry below the code's symbol count is that symbol; one at or
// above it is an internal node whose children are left[v] and right[v] of the tree
// nodes (left_child[v] and right_child[v] for the codes being decoded).
#pragma once
#include <stdint.h>

#include "decode/lz_format.h"
#include "dos/far_memory.h"

constexpr uint16_t main_table_bits = 12;
constexpr uint16_t main_table_size = 4096;
constexpr uint16_t small_table_bits = 8;
constexpr uint16_t small_table_size = 256;
constexpr uint16_t tree_nodes = 2 * main_symbols - 1;  // 1019: every node a 510-symbol code can need
constexpr uint16_t no_special_index = 0xFFFF;
// decode_with_table's answer when a tree walk leaves the 16 bits of look-ahead,
// which no code of 16 bits or less does.
constexpr uint16_t bad_symbol = 0xFFFF;

extern uint8_t symbol_lengths[main_symbols];
extern uint8_t small_lengths[length_code_symbols];
// The caller of the decoder supplies their far memory.
constexpr uint16_t symbol_table_bytes = 2u * main_table_size;
constexpr uint16_t small_table_bytes = 2u * small_table_size;
extern FarPtr symbol_table;  // main_table_size entries of 16 bits
extern FarPtr small_table;   // small_table_size entries of 16 bits

// The nodes of the trees that hang below table entries, shared by all codes.
struct TreeNodes {
    uint16_t left[tree_nodes];
    uint16_t right[tree_nodes];
};
// The nodes the lookups walk. They outlive the member, as the tables' builds leave them.
extern TreeNodes code_tree;
inline constexpr uint16_t (&left_child)[tree_nodes] = code_tree.left;
inline constexpr uint16_t (&right_child)[tree_nodes] = code_tree.right;

// Builds a direct table of 2^table_bits entries, and in nodes the trees for the
// longer codes (with trees_only, the table gets only the trees' roots). False for a
// bad table: lengths that do not fill the code space a whole number of times, a
// code that runs off the table, or more tree nodes than nodes holds.
bool build_code_table(uint16_t symbol_count, const uint8_t *lengths, uint16_t table_bits, FarPtr table,
                      uint16_t table_size, TreeNodes &nodes, bool trees_only = false);

// The symbol of a code longer than its table: the walk down the tree whose root v
// (at or above symbol_count) the table gave, on the bits of window below the table
// index; bad_symbol when damaged tables send it below the look-ahead.
uint16_t walk_code_tree(uint16_t v, uint16_t window, uint16_t table_bits, uint16_t symbol_count);

// The reads below use the bit reader of bit_input.h; each is false for a bad table.
// Lengths of the code-length code (19, 5, 3) or the distance code (17, 5, none).
bool read_small_lengths(uint16_t symbol_count, uint16_t count_bits, uint16_t special_index);
// The 510 main lengths, coded with the code-length code in small_table.
bool read_symbol_lengths();
// The next symbol of a code, its bits consumed; bad_symbol when damaged tables send
// the walk below the look-ahead.
uint16_t decode_with_table(FarPtr table, uint16_t table_bits, const uint8_t *lengths, uint16_t symbol_count);
