// crc32_update_wide.cpp -- the host build's crc32_update: sixteen bytes a step
// through tables derived from crc32_table the first time they are needed.
//
// sliced[k][n] is the CRC step of byte n followed by k zero bytes, so the sixteen
// lookups of one step sum the contributions of sixteen bytes at once.
#include <string.h>

#include "crc32.h"

namespace {

uint32_t sliced[16][256];
bool sliced_ready;

void derive_sliced_tables()
{
    for (uint32_t n = 0; n < 256; ++n) {
        sliced[0][n] = crc32_table[n];
        for (int k = 1; k < 16; ++k)
            sliced[k][n] = (sliced[k - 1][n] >> 8) ^ crc32_table[sliced[k - 1][n] & 0xFFu];
    }
    sliced_ready = true;
}

inline uint32_t load32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;  // the host is little-endian
}

}  // namespace

void crc32_update(const void *buffer, uint16_t count)
{
    if (!sliced_ready)
        derive_sliced_tables();
    const uint8_t *p = static_cast<const uint8_t *>(buffer);
    uint32_t value = crc_register;
    while (count >= 16) {
        uint32_t a = load32(p) ^ value, b = load32(p + 4), c = load32(p + 8), d = load32(p + 12);
        value = sliced[15][a & 0xFF] ^ sliced[14][(a >> 8) & 0xFF] ^ sliced[13][(a >> 16) & 0xFF] ^ sliced[12][a >> 24] ^
                sliced[11][b & 0xFF] ^ sliced[10][(b >> 8) & 0xFF] ^ sliced[9][(b >> 16) & 0xFF] ^ sliced[8][b >> 24] ^
                sliced[7][c & 0xFF] ^ sliced[6][(c >> 8) & 0xFF] ^ sliced[5][(c >> 16) & 0xFF] ^ sliced[4][c >> 24] ^
                sliced[3][d & 0xFF] ^ sliced[2][(d >> 8) & 0xFF] ^ sliced[1][(d >> 16) & 0xFF] ^ sliced[0][d >> 24];
        p += 16;
        count = (uint16_t)(count - 16);
    }
    while (count-- > 0)
        value = crc32_step(value, *p++);
    crc_register = value;
}
