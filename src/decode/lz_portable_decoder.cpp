// lz_portable_decoder.cpp -- the symbol loop DOS runs (and the host for garbled
// members): the reference loop's decoding, byte for byte and fetch for fetch, with
// the bit reader held in registers between symbols, the lookups inline and matches
// copied as one forward move.
#include "decode/bit_input.h"
#include "decode/code_tables.h"
#include "decode/lz_decoder.h"
#include "dos/text.h"

namespace {

// The bit reader of bit_input.h in a register: the next avail bits (16 to 24: the
// look-ahead, then the held bits) from bit 31 down, zeros below them. A byte is
// fetched exactly when the portable reader fetches one, when fewer than 16 are left.
struct HeldBits {
    uint32_t bits;
    uint16_t avail;

    void load()
    {
        bits = (uint32_t)bit_buffer << 16 | (uint32_t)held_bits << 8;
        avail = (uint16_t)(16 + held_count);
    }
    void store() const
    {
        bit_buffer = (uint16_t)(bits >> 16);
        held_bits = (uint8_t)(bits >> 8);
        held_count = (uint8_t)(avail - 16);
    }
    uint16_t peek() const { return (uint16_t)(bits >> 16); }
    // Inline at each use: a call would keep the bits in memory.
    __attribute__((always_inline)) void skip(uint16_t n)
    {
        bits <<= n;
        avail = (uint16_t)(avail - n);
        while (avail < 16) {
            bits |= (uint32_t)next_byte() << (24 - avail);
            avail = (uint16_t)(avail + 8);
        }
    }
    // fetch_compressed_byte with the plain stream's case inline.
    __attribute__((always_inline)) static uint8_t next_byte()
    {
        if (member_input.left > 0 && direct_input) {
            --member_input.left;
            return (uint8_t)stream_get(member_input.stream);
        }
        return fetch_compressed_byte();
    }
};

}  // namespace

bool decode_lz_portable()
{
    uint8_t *const window = lz_window;
    // Valid data never reads the window before writing it; damaged data reads zeros.
    memset(window, 0, lz_window_size);
    int32_t remaining = member_input.original_size;
    uint16_t position = 0;
    HeldBits in;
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
                flush_lz_window(remaining);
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
                flush_lz_window(remaining);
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
