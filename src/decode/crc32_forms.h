// crc32_forms.h -- host only: the ways this build can fold bytes into a CRC-32 value,
// each callable on its own so that the tests run every one the processor has.
// crc32_continue runs the fastest.
//
// Every form takes any count and returns what crc32_continue returns; a folding form
// hands what is too short for its registers to the next narrower form.
#pragma once
#include <stdint.h>

using Crc32Fold = uint32_t (*)(uint32_t value, const uint8_t *bytes, uint32_t count);

struct Crc32Form {
    const char *name;
    Crc32Fold fold;
    bool (*processor_has)();
};

// Slowest first.
extern const Crc32Form crc32_forms[];
extern const uint16_t crc32_form_count;

// The CRC step tables, computed by the compiler: entry[k][n] is the CRC step of byte n
// followed by k zero bytes, so sixteen lookups sum the contributions of sixteen bytes
// at once; entry[0] is the one-byte table.
struct Crc32SlicedTables {
    uint32_t entry[16][256];
};

constexpr Crc32SlicedTables derive_crc32_sliced_tables()
{
    Crc32SlicedTables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        t.entry[0][n] = value;
    }
    for (int k = 1; k < 16; ++k)
        for (uint32_t n = 0; n < 256; ++n)
            t.entry[k][n] = (t.entry[k - 1][n] >> 8) ^ t.entry[0][t.entry[k - 1][n] & 0xFFu];
    return t;
}

inline constexpr Crc32SlicedTables crc32_sliced = derive_crc32_sliced_tables();

// One table step a byte.
uint32_t crc32_by_table(uint32_t value, const uint8_t *bytes, uint32_t count);
// Sixteen bytes a step through sixteen tables.
uint32_t crc32_by_sliced_tables(uint32_t value, const uint8_t *bytes, uint32_t count);
#if defined(__x86_64__)
// Carry-less multiplication: PCLMULQDQ on 128-bit registers (SSE, or AVX encoding),
// VPCLMULQDQ on 256-bit (AVX2) and 512-bit (AVX-512) registers.
uint32_t crc32_by_folding_128(uint32_t value, const uint8_t *bytes, uint32_t count);
uint32_t crc32_by_folding_128_avx(uint32_t value, const uint8_t *bytes, uint32_t count);
uint32_t crc32_by_folding_256(uint32_t value, const uint8_t *bytes, uint32_t count);
uint32_t crc32_by_folding_512(uint32_t value, const uint8_t *bytes, uint32_t count);
bool processor_has_folding_128();
bool processor_has_folding_128_avx();
bool processor_has_folding_256();
bool processor_has_folding_512();
#endif

// The folding factor x^n modulo the polynomial, laid out for carry-less multiplication:
// bit-reflected and shifted left one (so bit 32 holds x^0), as a 64-bit operand.
//
// Why: a 128-bit lane loaded from 16 bytes holds x^127 in bit 0 and x^0 in bit 127.
// Moving it forward by d bits means multiplying it by x^d. Its low 64 bits are
// H * x^64 and its high 64 bits L, so the lane moved is H * x^(64+d) + L * x^d. The
// multiplication of two reflected 64-bit operands yields their reflected product
// times x, in 128 bits; a factor f placed as above stands for f * x^31. So H is
// multiplied by crc32_fold_factor(d + 32) and L by crc32_fold_factor(d - 32), and
// both products, as congruent as the lane itself, are added to the lane d bits on.
constexpr uint64_t crc32_fold_factor(uint32_t n)
{
    uint32_t power = 0x80000000u;  // x^0, reflected
    for (; n != 0; --n)
        power = (power & 1u) ? (power >> 1) ^ 0xEDB88320u : power >> 1;
    return uint64_t(power) << 1;
}

// The polynomial itself in the same layout (x^32 in bit 0, x^0 in bit 32).
constexpr uint64_t crc32_polynomial_factor = uint64_t(0xEDB88320u) << 1 | 1u;

// The quotient x^64 / polynomial, the multiplier of Barrett's reduction, in the same
// layout. Divided with x^0 in bit 0 (the polynomial reversed), then reflected.
constexpr uint64_t crc32_barrett_factor()
{
    uint64_t polynomial = uint64_t(1) << 32;  // x^32
    for (int bit = 0; bit < 32; ++bit)
        if (0xEDB88320u >> bit & 1u)
            polynomial |= uint64_t(1) << (31 - bit);
    // x^64 less polynomial * x^32 first: x^64 itself does not fit.
    uint64_t quotient = uint64_t(1) << 32, remainder = (polynomial ^ uint64_t(1) << 32) << 32;
    for (int degree = 63; degree >= 32; --degree)
        if (remainder >> degree & 1u) {
            remainder ^= polynomial << (degree - 32);
            quotient |= uint64_t(1) << (degree - 32);
        }
    uint64_t reflected = 0;
    for (int bit = 0; bit <= 32; ++bit)
        if (quotient >> bit & 1u)
            reflected |= uint64_t(1) << (32 - bit);
    return reflected;
}

// The quotient x^96 / polynomial less its x^64 term, bit-reflected in 64 bits: the
// multiplier of the reduction of 96 bits to the 32 of the CRC.
constexpr uint64_t crc32_quotient_96()
{
    uint64_t polynomial = uint64_t(1) << 32;  // x^32, then the rest in the usual order
    for (int bit = 0; bit < 32; ++bit)
        if (0xEDB88320u >> bit & 1u)
            polynomial |= uint64_t(1) << (31 - bit);
    // Long division of x^96, a bit of the dividend at a time; the quotient's x^64
    // term falls off the top.
    uint64_t remainder = 0, quotient = 0;
    for (int degree = 96; degree >= 0; --degree) {
        remainder = remainder << 1 | (degree == 96 ? 1u : 0u);
        if (remainder >> 32 & 1u) {
            remainder ^= polynomial;
            if (degree < 64)
                quotient |= uint64_t(1) << degree;
        }
    }
    uint64_t reflected = 0;
    for (int bit = 0; bit < 64; ++bit)
        if (quotient >> bit & 1u)
            reflected |= uint64_t(1) << (63 - bit);
    return reflected;
}
