// code_reads.cpp -- the code-length lists and the table lookup over the portable bit
// reader (the loop DOS runs, and every garbled member).
#include "decode/bit_input.h"
#include "decode/code_reading.h"
#include "decode/code_tables.h"

uint16_t walk_code_tree(uint16_t v, uint16_t window, uint16_t table_bits, uint16_t symbol_count)
{
    // Valid codes end within the look-ahead; a walk that would test bits below bit 0
    // only comes from damaged tables.
    uint16_t mask = (uint16_t)(1u << (15 - table_bits));
    do {
        if (mask == 0 || v >= tree_nodes)
            return bad_symbol;
        v = (window & mask) ? right_child[v] : left_child[v];
        mask = (uint16_t)(mask >> 1);
    } while (v >= symbol_count);
    return v;
}

bool read_small_lengths(uint16_t symbol_count, uint16_t count_bits, uint16_t special_index)
{
    PortableBits bits;
    return read_small_lengths_with(bits, symbol_count, count_bits, special_index);
}

bool read_symbol_lengths()
{
    PortableBits bits;
    return read_symbol_lengths_with(bits);
}

uint16_t decode_with_table(FarPtr table, uint16_t table_bits, const uint8_t *lengths, uint16_t symbol_count)
{
    PortableBits bits;
    return decode_symbol(bits, table, table_bits, lengths, symbol_count);
}
