// lz_decoder.cpp -- the methods 1-3 decoder: block headers, symbols and the window.
#include "decode/lz_decoder.h"

#include "decode/bit_input.h"
#include "decode/code_tables.h"

// Rebuilds a member by expanding literals and back-references into a circular window, which goes
// to the sink each time it fills and once more for the tail. begin_lz_decoding must run first: it
// sets the window, sink and block count that the symbol loop shares. The loop pulls symbols
// through next_symbol, which starts a new block when the count runs out, and each match symbol is
// followed by one next_distance call.
uint8_t *lz_window;
const MemberSink *lz_sink;
uint16_t block_remaining;

void flush_lz_window(int32_t remaining)
{
    lz_sink->progress(member_input.original_size - remaining);
    lz_sink->write(lz_window, lz_window_size);
}

void begin_lz_decoding(uint8_t *window, const MemberSink &sink)
{
    lz_window = window;
    // Only the address is kept, so the sink must outlive the decoding.
    lz_sink = &sink;
    // Zero makes the first next_symbol call read a block header.
    block_remaining = 0;
    far_fill(symbol_table, 0, symbol_table_bytes);
    far_fill(small_table, 0, small_table_bytes);
    start_bit_input();
}

bool start_block()
{
    if (bits_past_data_end())
        return false;  // damaged: a declared size beyond the data
    block_remaining = take_bits(16);  // 0 stands for 65536
    // Stream order; the first bad code ends the reading. The distance code comes last, ready for
    // next_distance.
    return read_small_lengths(length_code_symbols, 5, 3) && read_symbol_lengths() &&
           read_small_lengths(distance_symbols, 5, no_special_index);
}

uint16_t next_symbol()
{
    if (block_remaining == 0 && !start_block())
        return bad_symbol;
    // A stored count of 0 wraps to 65535 here, which gives the block its 65536 symbols.
    --block_remaining;
    return decode_with_table(symbol_table, main_table_bits, symbol_lengths, main_symbols);
}

int32_t next_distance()
{
    uint16_t code = decode_with_table(small_table, small_table_bits, small_lengths, distance_symbols);
    if (code == bad_symbol)
        return -1;
    if (code == 0)
        return 0;
    uint16_t extra = (uint16_t)(code - 1);
    // Code 5 has 4 extra bits and covers 16 to 31; code 16 reaches 65535.
    return (int32_t)((1u << extra) + take_bits(extra));
}

bool decode_lz_reference()
{
    // Valid data never reads the window before writing it; damaged data reads zeros.
    for (uint16_t i = 0; i < lz_window_size; ++i)
        lz_window[i] = 0;
    int32_t remaining = member_input.original_size;
    uint16_t position = 0;
    while (remaining > 0) {
        uint16_t symbol = next_symbol();
        if (symbol < literal_symbols) {
            lz_window[position++] = (uint8_t)symbol;
            --remaining;
            if (position == lz_window_size) {
                flush_lz_window(remaining);
                position = 0;
            }
            continue;
        }
        if (symbol == bad_symbol)
            return false;
        uint16_t length = (uint16_t)(symbol - match_length_bias);
        remaining -= length;  // a final match is copied whole, even past the size
        int32_t distance = next_distance();
        if (distance < 0)
            return false;
        // At position 10, distance 0 gives source 9, while distance 10 wraps to 26623.
        uint16_t source = match_source(position, (uint32_t)distance);
        // Position is at most 26367 here, so even 256 bytes end at 26623 and no flush is due.
        if (position < lz_window_size - longest_match && source < lz_window_size - longest_match) {
            // Neither end can wrap: a plain forward copy, overlap repeating the pattern.
            uint8_t *to = lz_window + position;
            const uint8_t *from = lz_window + source;
            for (uint16_t i = 0; i < length; ++i)
                to[i] = from[i];
            position = (uint16_t)(position + length);
            continue;
        }
        // A flush in mid-match leaves the window's bytes in place, so the source can go on reading
        // them.
        for (uint16_t i = 0; i < length; ++i) {
            lz_window[position++] = lz_window[source++];
            if (source == lz_window_size)
                source = 0;
            if (position == lz_window_size) {
                flush_lz_window(remaining);
                position = 0;
            }
        }
    }
    // Position 0 means the last full window has already been written.
    if (position > 0)
        lz_sink->write(lz_window, position);
    return true;
}

bool decode_lz_member_with(uint8_t *window, const MemberSink &sink, bool (*symbol_loop)())
{
    begin_lz_decoding(window, sink);
    sink.progress(0);
    return symbol_loop();
}

bool decode_lz_member(uint8_t *window, const MemberSink &sink)
{
    begin_lz_decoding(window, sink);
    sink.progress(0);
    return decode_lz_symbols();
}
