// bit_input.h -- the 16-bit look-ahead bit reader over a member's compressed bytes.
//
// bit_buffer always holds the next 16 bits of the stream, the earliest at bit 15.
// Bytes are fetched from member_input one at a time and only when needed, each one
// counted off its count; past the member's data zeros are supplied uncounted. For a
// garbled member every byte supplied, the zero fill included, is decrypted first.
#pragma once
#include <stdint.h>

#include "decode/member_input.h"

extern uint16_t bit_buffer;  // the next 16 unconsumed bits
extern uint8_t held_bits;    // unconsumed bits of the last byte fetched, at its top
extern uint8_t held_count;   // 0 to 8
extern uint8_t zero_fill;    // zero bytes supplied past the member's data (stops counting at 255)
extern uint8_t direct_input; // plain bytes from a stream: a loop may fetch them inline

// Clears the reader and fills bit_buffer from the first two bytes of member_input.
void start_bit_input();
// The next byte of the member: counted, zero past the end, decrypted when garbled.
uint8_t fetch_compressed_byte();

// The next unconsumed bit lies beyond the member's data: only the zero fill is
// left there, where no block of a sound stream begins (its last block ends the
// member, and the zero bytes an encoder leaves off lie inside that block).
inline bool bits_past_data_end() { return 8u * zero_fill > 16u + held_count; }

// Drops the n (0 to 16) earliest bits of bit_buffer and appends the next n bits.
inline void refill_bits(uint16_t n)
{
    uint16_t buffer = (uint16_t)(bit_buffer << n);
    uint16_t held = held_bits;
    uint16_t count = held_count;
    while (n > count) {
        buffer = (uint16_t)(buffer | (held << n) >> 8);
        n = (uint16_t)(n - count);
        held = fetch_compressed_byte();
        count = 8;
    }
    bit_buffer = (uint16_t)(buffer | (held >> (8 - n)));
    held_bits = (uint8_t)(held << n);
    held_count = (uint8_t)(count - n);
}

// The top n (0 to 16) bits of bit_buffer, then refill_bits(n).
inline uint16_t take_bits(uint16_t n)
{
    uint16_t value = (uint16_t)((uint32_t)bit_buffer >> (16 - n));
    refill_bits(n);
    return value;
}

// The reader in the form code_reading.h takes.
struct PortableBits {
    uint16_t peek() const { return bit_buffer; }
    void skip(uint16_t n) { refill_bits(n); }
    uint16_t take(uint16_t n) { return take_bits(n); }
};
