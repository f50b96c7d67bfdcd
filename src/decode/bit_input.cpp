// bit_input.cpp -- fetching the compressed bytes behind the bit reader.
#include "decode/bit_input.h"

#include "archive/current_header.h"

uint16_t bit_buffer;
uint8_t held_bits;
uint8_t held_count;
uint8_t zero_fill;

namespace {
void (*decrypt_fetched)(uint8_t *bytes, uint16_t count);
}  // namespace

uint8_t fetch_compressed_byte()
{
    uint8_t byte = 0;
    if (header.compressed_size > 0) {
        --header.compressed_size;
        // A read past the end of the file gives 0xFF, the low byte of -1.
        byte = (uint8_t)stream_get(archive_file);
    } else if (zero_fill != 0xFFu) {
        ++zero_fill;
    }
    if (header.garbled)
        decrypt_fetched(&byte, 1);
    return byte;
}

void start_bit_input(void (*decrypt)(uint8_t *bytes, uint16_t count))
{
    decrypt_fetched = decrypt;
    bit_buffer = 0;
    held_bits = 0;
    held_count = 0;
    zero_fill = 0;
    refill_bits(16);
}
