// bit_input.cpp -- fetching the compressed bytes behind the bit reader.
#include "decode/bit_input.h"

uint16_t bit_buffer;
uint8_t held_bits;
uint8_t held_count;
uint8_t zero_fill;
uint8_t direct_input;

uint8_t fetch_compressed_byte()
{
    uint8_t byte = 0;
    if (member_input.left > 0) {
        --member_input.left;
        byte = take_input_byte();
    } else if (zero_fill != 0xFFu) {
        ++zero_fill;
    }
    if (member_input.decrypt != nullptr)
        member_input.decrypt(&byte, 1);
    return byte;
}

void start_bit_input()
{
    direct_input = input_is_direct();
    held_bits = 0;
    held_count = 0;
    zero_fill = 0;
    // refill_bits(16) on an empty reader: the first two bytes, nothing held.
    uint16_t first = fetch_compressed_byte();
    bit_buffer = (uint16_t)(first << 8 | fetch_compressed_byte());
}
