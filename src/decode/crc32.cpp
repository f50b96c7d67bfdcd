// crc32.cpp -- CRC-32 table and register (crc32_continue and crc32_update are in
// crc32_update.cpp on DOS, crc32_update_wide.cpp on the host).
#include "decode/crc32.h"

uint32_t crc_register = crc32_preset;
uint32_t crc32_table[256];

void build_crc32_table()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        crc32_table[n] = value;
    }
}
