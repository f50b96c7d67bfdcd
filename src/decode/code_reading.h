// code_reading.h -- the code-length lists and the table lookup, written once over
// any bit reader that offers the 16-bit look-ahead of bit_input.h.
//
// A reader provides peek() (the next 16 bits, earliest at bit 15), skip(n) and
// take(n) for n from 0 to 16. The portable reader of bit_input.h and the host's
// wide reader both use these, so they consume the same bits and reject the same
// damaged lists at the same point.
#pragma once
#include <stdint.h>

#include "decode/code_tables.h"

// decode_with_table over a reader.
template <class Bits>
inline uint16_t decode_symbol(Bits &bits, FarPtr table, uint16_t table_bits, const uint8_t *lengths,
                              uint16_t symbol_count)
{
    uint16_t window = bits.peek();
    uint16_t v = far_get16(table, (uint16_t)(window >> (16 - table_bits)));
    if (v >= symbol_count) {
        v = walk_code_tree(v, window, table_bits, symbol_count);
        if (v == bad_symbol)
            return bad_symbol;
    }
    bits.skip(lengths[v]);
    return v;
}

// What a length list read turned out to be.
enum class LengthList : uint8_t {
    bad,     // damaged: rejected before any table is built
    single,  // one symbol coded in no bits; every length 0
    lengths  // a list of lengths, still to pass the table test
};

// The reading part of read_small_lengths: the list into small_lengths, or the one
// symbol into only.
template <class Bits>
LengthList read_small_length_list(Bits &bits, uint16_t symbol_count, uint16_t count_bits, uint16_t special_index,
                                  uint16_t &only)
{
    uint16_t n = bits.take(count_bits);
    if (n == 0) {
        // One symbol, coded in no bits at all.
        only = bits.take(count_bits);
        if (only >= symbol_count)
            return LengthList::bad;
        for (uint16_t i = 0; i < symbol_count; ++i)
            small_lengths[i] = 0;
        return LengthList::single;
    }
    if (n > symbol_count)
        return LengthList::bad;
    uint16_t i = 0;
    while (i < n) {
        // 0-6 in three bits; 7 and up as 111, one 1 bit per step above 7, then a 0.
        uint16_t window = bits.peek();
        uint16_t length = (uint16_t)(window >> 13);
        if (length == 7) {
            for (uint16_t mask = 0x1000; (window & mask) != 0; mask = (uint16_t)(mask >> 1))
                ++length;
            if (length > longest_code)
                return LengthList::bad;
            bits.skip((uint16_t)(length - 3));
        } else {
            bits.skip(3);
        }
        small_lengths[i++] = (uint8_t)length;
        if (i == special_index) {
            uint16_t zeros = bits.take(2);
            while (zeros-- > 0 && i < symbol_count)
                small_lengths[i++] = 0;
        }
    }
    while (i < symbol_count)
        small_lengths[i++] = 0;
    return LengthList::lengths;
}

// read_small_lengths over a reader.
template <class Bits>
bool read_small_lengths_with(Bits &bits, uint16_t symbol_count, uint16_t count_bits, uint16_t special_index)
{
    uint16_t only;
    switch (read_small_length_list(bits, symbol_count, count_bits, special_index, only)) {
    case LengthList::bad:
        return false;
    case LengthList::single:
        far_fill16_within(small_table, 0, small_table_size, only);
        return true;
    default:
        return build_code_table(symbol_count, small_lengths, small_table_bits, small_table, small_table_size,
                                code_tree);
    }
}

// The reading part of read_symbol_lengths: the list into symbol_lengths, or the
// one symbol into only. next_code() decodes a code-length symbol (bad_symbol when
// damaged).
template <class Bits, class NextCode>
LengthList read_symbol_length_list(Bits &bits, NextCode next_code, uint16_t &only)
{
    uint16_t n = bits.take(9);
    if (n == 0) {
        only = bits.take(9);
        if (only >= main_symbols)
            return LengthList::bad;
        for (uint16_t i = 0; i < main_symbols; ++i)
            symbol_lengths[i] = 0;
        return LengthList::single;
    }
    if (n > main_symbols)
        return LengthList::bad;
    uint16_t i = 0;
    while (i < n) {
        uint16_t code = next_code();
        if (code == bad_symbol)
            return LengthList::bad;
        if (code > 2) {
            symbol_lengths[i++] = (uint8_t)(code - 2);
            continue;
        }
        uint16_t zeros = code == 0 ? 1 : code == 1 ? (uint16_t)(bits.take(4) + 3) : (uint16_t)(bits.take(9) + 20);
        if (zeros > main_symbols - i)
            return LengthList::bad;
        while (zeros-- > 0)
            symbol_lengths[i++] = 0;
    }
    while (i < main_symbols)
        symbol_lengths[i++] = 0;
    return LengthList::lengths;
}

// read_symbol_lengths over a reader; small_table holds the code-length code.
template <class Bits>
bool read_symbol_lengths_with(Bits &bits)
{
    uint16_t only;
    auto next_code = [&bits] {
        return decode_symbol(bits, small_table, small_table_bits, small_lengths, length_code_symbols);
    };
    switch (read_symbol_length_list(bits, next_code, only)) {
    case LengthList::bad:
        return false;
    case LengthList::single:
        far_fill16_within(symbol_table, 0, main_table_size, only);
        return true;
    default:
        return build_code_table(main_symbols, symbol_lengths, main_table_bits, symbol_table, main_table_size,
                                code_tree);
    }
}
