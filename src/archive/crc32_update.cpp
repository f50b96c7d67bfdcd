// crc32_update.cpp -- folding bytes into the CRC-32 register, one table step each.
#include "archive/crc32.h"

void crc32_update(const void *buffer, uint16_t count)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    uint32_t value = crc_register;
    for (uint16_t i = 0; i < count; ++i)
        value = crc32_step(value, bytes[i]);
    crc_register = value;
}
