// crc32_update_wide.cpp -- the host build's crc32_update: carry-less multiplication
// folding 64 bytes a step where the processor has it, else sixteen bytes a step
// through tables derived from crc32_table the first time they are needed.
//
// sliced[k][n] is the CRC step of byte n followed by k zero bytes, so the sixteen
// lookups of one step sum the contributions of sixteen bytes at once. The folding
// constants are powers of x modulo the same polynomial (0xEDB88320 reflected), as
// in Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ".
#include <string.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "archive/crc32.h"

namespace {

uint32_t sliced[16][256];
bool sliced_ready;
bool folding;  // the processor multiplies without carries

#if defined(__x86_64__)
// The register after count bytes (count >= 64; only whole 16-byte blocks are taken).
__attribute__((target("pclmul,sse4.1"))) uint32_t fold_blocks(uint32_t value, const uint8_t *p, uint32_t count)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_loadu_si128((const __m128i *)(p + 0x00));
    __m128i x2 = _mm_loadu_si128((const __m128i *)(p + 0x10));
    __m128i x3 = _mm_loadu_si128((const __m128i *)(p + 0x20));
    __m128i x4 = _mm_loadu_si128((const __m128i *)(p + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128((int)value));
    p += 64;
    count -= 64;
    while (count >= 64) {
        __m128i x5 = _mm_clmulepi64_si128(x1, k1k2, 0x00), x6 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
        __m128i x7 = _mm_clmulepi64_si128(x3, k1k2, 0x00), x8 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), _mm_loadu_si128((const __m128i *)(p + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), _mm_loadu_si128((const __m128i *)(p + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), _mm_loadu_si128((const __m128i *)(p + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), _mm_loadu_si128((const __m128i *)(p + 0x30)));
        p += 64;
        count -= 64;
    }
    // Four lanes into one, then the remaining 16-byte blocks.
    __m128i x5 = _mm_clmulepi64_si128(x1, k3k4, 0x00);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x11), x2), x5);
    x5 = _mm_clmulepi64_si128(x1, k3k4, 0x00);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x11), x3), x5);
    x5 = _mm_clmulepi64_si128(x1, k3k4, 0x00);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x11), x4), x5);
    while (count >= 16) {
        x5 = _mm_clmulepi64_si128(x1, k3k4, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x11), _mm_loadu_si128((const __m128i *)p)), x5);
        p += 16;
        count -= 16;
    }
    // 128 bits to 64, then the Barrett reduction to 32.
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), barrett, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return (uint32_t)_mm_extract_epi32(x1, 1);
}
#endif

void derive_sliced_tables()
{
    for (uint32_t n = 0; n < 256; ++n) {
        sliced[0][n] = crc32_table[n];
        for (int k = 1; k < 16; ++k)
            sliced[k][n] = (sliced[k - 1][n] >> 8) ^ crc32_table[sliced[k - 1][n] & 0xFFu];
    }
    sliced_ready = true;
#if defined(__x86_64__)
    folding = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif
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
#if defined(__x86_64__)
    if (folding && count >= 64) {
        uint16_t blocks = (uint16_t)(count & ~15u);
        value = fold_blocks(value, p, blocks);
        p += blocks;
        count = (uint16_t)(count - blocks);
    }
#endif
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
