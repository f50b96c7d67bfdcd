// lz_symbol_loop.h -- the symbol loop of the 16-bit programs, written once over a bit
// reader held in registers: the reference loop's decoding, byte for byte and fetch
// for fetch, with the lookups inline and matches copied as one forward move.
//
// A reader offers load() and store() (from and to the reader of bit_input.h), bits
// (the next bits from bit 31 down), peek() and skip(n) as code_reading.h's readers,
// and close() and open() around every call that may look at the stream or the
// member's count.
#pragma once
#include "decode/bit_input.h"
#include "decode/code_tables.h"
#include "decode/lz_decoder.h"
#include "dos/text.h"

template <class Bits>
inline bool run_lz_symbols()
{
    uint8_t *const window = lz_window;
    // Valid data never reads the window before writing it; damaged data reads zeros.
    memset(window, 0, lz_window_size);
    int32_t remaining = member_input.original_size;
    uint16_t position = 0;
    Bits in;
    in.load();
    while (remaining > 0) {
        if (block_remaining == 0) {
            in.store();
            bool good = start_block();
            in.load();
            if (!good)
                return false;
        }
        --block_remaining;
        uint16_t top = in.peek();
        uint16_t symbol = far_get16_within(symbol_table, (uint16_t)(top >> (16 - main_table_bits)));
        if (symbol >= main_symbols) {
            symbol = walk_code_tree(symbol, top, main_table_bits, main_symbols);
            if (symbol == bad_symbol)
                break;
        }
        in.skip(symbol_lengths[symbol]);
        if (symbol < literal_symbols) {
            window[position++] = (uint8_t)symbol;
            --remaining;
            if (position == lz_window_size) {
                in.close();
                flush_lz_window(remaining);
                in.open();
                position = 0;
            }
            continue;
        }
        uint16_t length = (uint16_t)(symbol - match_length_bias);
        remaining -= length;  // a final match is copied whole, even past the size

        top = in.peek();
        uint16_t code = far_get16_within(small_table, (uint16_t)(top >> (16 - small_table_bits)));
        if (code >= distance_symbols) {
            code = walk_code_tree(code, top, small_table_bits, distance_symbols);
            if (code == bad_symbol)
                break;
        }
        in.skip(small_lengths[code]);
        uint32_t v = 0;
        if (code != 0) {
            uint16_t extra = (uint16_t)(code - 1);
            v = 1u << extra;
            if (extra != 0) {
                v += (uint16_t)(in.bits >> (32 - extra));
                in.skip(extra);
            }
        }

        uint16_t source = match_source(position, v);
        if (position < lz_window_size - longest_match && source < lz_window_size - longest_match) {
            // Neither end can wrap: one forward move, overlap repeating the pattern.
            forward_copy(window + position, window + source, length);
            position = (uint16_t)(position + length);
            continue;
        }
        for (uint16_t i = 0; i < length; ++i) {
            window[position++] = window[source++];
            if (source == lz_window_size)
                source = 0;
            if (position == lz_window_size) {
                in.close();
                flush_lz_window(remaining);
                in.open();
                position = 0;
            }
        }
    }
    in.store();
    if (remaining > 0)
        return false;  // a bad table
    if (position > 0)
        lz_sink->write(window, position);
    return true;
}
