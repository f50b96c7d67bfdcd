// crc32_update.cpp -- DOS: folding bytes into a CRC-32 value, one table step each.
//
// crc32_update folds into the register exactly as crc32_continue folds into a value;
// both take the loop inline, so crc32_update needs no call and crc32_continue is
// linked only where it is used. A DOS buffer never exceeds a segment: 16-bit counts.
#include "decode/crc32.h"

namespace {

uint32_t fold_bytes(uint32_t value, const uint8_t *bytes, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        value = crc32_step(value, bytes[i]);
    return value;
}

}  // namespace

uint32_t crc32_continue(uint32_t value, const void *buffer, uint32_t count)
{
    return fold_bytes(value, static_cast<const uint8_t *>(buffer), uint16_t(count));
}

void crc32_update(const void *buffer, uint16_t count)
{
    crc_register = fold_bytes(crc_register, static_cast<const uint8_t *>(buffer), count);
}
