// crc32.cpp -- CRC-32 table and register.
#include "crc32.h"

// Keeps a running CRC-32 in crc_register: callers preset it before a new sum and complement it for
// the final value. build_crc32_table has to run before the table is used.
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

void crc32_update(const void *buffer, uint16_t count)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    uint32_t value = crc_register;
    for (uint16_t i = 0; i < count; ++i)
        value = crc32_step(value, bytes[i]);
    crc_register = value;
}
