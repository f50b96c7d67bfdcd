// crc32_folding.cpp -- host, x86-64: the CRC-32 by carry-less multiplication, as in
// Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ".
//
// Registers of 16-byte lanes take in the data; at every step each lane is moved
// forward past the data the registers hold together and the next data added to it
// (crc32_fold_factor says how). At the end every lane is moved onto the last one,
// which is then congruent to all the data so far, and reduced to the 32-bit value.
// Several registers keep the multiplier busy while each product is under way. Each
// form is compiled for its own instructions only and chosen at run time.
#if defined(__x86_64__)
#include <immintrin.h>

#include "decode/crc32_forms.h"

namespace {

struct alignas(16) FoldFactors {
    uint64_t low_half, high_half;
};

// The factors that move a 128-bit lane forward by `bits`.
consteval FoldFactors moving(uint32_t bits) { return {crc32_fold_factor(bits + 32), crc32_fold_factor(bits - 32)}; }

// by_registers[n] moves the lanes of a 512-bit register forward by n registers.
constexpr FoldFactors by_registers[4] = {{0, 0}, moving(512), moving(2 * 512), moving(3 * 512)};

// by_blocks[n] moves a lane forward by n lanes (entry 0 is never used).
constexpr FoldFactors by_blocks[8] = {{0, 0},         moving(128),     moving(2 * 128), moving(3 * 128),
                                      moving(4 * 128), moving(5 * 128), moving(6 * 128), moving(7 * 128)};

// Shuffle controls for a lane's partial end: 16 bytes taken at offset n shift a lane
// by n bytes, those at offset 16 + n take its first n bytes to its end; 0x80 is zero.
alignas(16) constexpr uint8_t shift_controls[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// ---- 128-bit registers ----
//
// The helpers are inlined into each form that calls them and compiled for its
// instructions.

#define FOR_128 __attribute__((target("pclmul,sse4.1"), always_inline)) inline

FOR_128 __m128i factors_128(const FoldFactors &f) { return _mm_load_si128(reinterpret_cast<const __m128i *>(&f)); }

FOR_128 __m128i load_128(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }

// The lane moved forward by the distance of its factors.
FOR_128 __m128i move_128(__m128i lane, __m128i factors)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, factors, 0x00), _mm_clmulepi64_si128(lane, factors, 0x11));
}

// The CRC of one lane's 16 bytes from a zero register, x^32 * lane modulo the
// polynomial: the low half times x^96 onto the high half leaves 96 bits, which
// Barrett's reduction takes to 32 with a 64-bit quotient.
FOR_128 uint32_t reduce(__m128i lane)
{
    constexpr uint64_t x96 = crc32_fold_factor(96), quotient = crc32_quotient_96();
    // x^32 * lane in 96 bits (the highest powers in the low 64).
    lane = _mm_xor_si128(_mm_srli_si128(lane, 8), _mm_clmulepi64_si128(lane, _mm_set_epi64x((long long)x96, 0), 0x10));
    // The quotient by the polynomial: the high 64 bits, plus their product with
    // x^96 / polynomial less its x^64 (the product's high half, one place on).
    __m128i times = _mm_clmulepi64_si128(lane, _mm_set_epi64x(0, (long long)quotient), 0x00);
    __m128i whole = _mm_xor_si128(lane, _mm_slli_epi64(times, 1));
    // The 96 bits less the quotient times the polynomial leave the remainder.
    __m128i product = _mm_clmulepi64_si128(whole, _mm_set_epi64x(0, (long long)crc32_polynomial_factor), 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(lane, product), 2));
}

// The CRC value after the lane `last`, holding all the data before p, and the count
// bytes at p (fewer than eight lanes' worth; at least 16 bytes lie before p).
FOR_128 uint32_t finish(__m128i last, const uint8_t *p, uint32_t count)
{
    // Each whole block onto the last one, by its distance from it.
    uint32_t blocks = count / 16;
    if (blocks != 0) {
        __m128i sum = move_128(last, factors_128(by_blocks[blocks]));
        for (uint32_t i = 0; i + 1 < blocks; ++i)
            sum = _mm_xor_si128(sum, move_128(load_128(p + 16 * i), factors_128(by_blocks[blocks - 1 - i])));
        last = _mm_xor_si128(sum, load_128(p + 16 * (blocks - 1)));
        p += 16 * blocks;
    }
    // A partial block: the lane's first bytes move on by one lane, its other bytes
    // and the partial block (the input's last 16 bytes) make the new last lane.
    uint32_t partial = count % 16;
    if (partial != 0) {
        __m128i take_first = load_128(shift_controls + partial), take_rest = load_128(shift_controls + 16 + partial);
        __m128i first = _mm_shuffle_epi8(last, take_first);
        __m128i rest = _mm_blendv_epi8(_mm_shuffle_epi8(last, take_rest), load_128(p + partial - 16), take_rest);
        last = _mm_xor_si128(rest, move_128(first, factors_128(by_blocks[1])));
    }
    return reduce(last);
}

// Eight registers of one lane, 128 bytes a step.
FOR_128 uint32_t fold_by_128(uint32_t value, const uint8_t *p, uint32_t count)
{
    if (count < 16)
        return crc32_by_table(value, p, count);
    const __m128i start = _mm_cvtsi32_si128(int(value));
    if (count < 128)
        return finish(_mm_xor_si128(load_128(p), start), p + 16, count - 16);

    // (The loops over the lanes are unrolled so that the lanes stay in registers; two
    // steps a round halve the loop's own work.)
    __m128i lane[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        lane[i] = load_128(p + 16 * i);
    lane[0] = _mm_xor_si128(lane[0], start);
    p += 128;
    count -= 128;
    const __m128i by_128_bytes = factors_128(moving(8 * 128));
#pragma GCC unroll 2
    for (; count >= 128; count -= 128, p += 128)
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            lane[i] = _mm_xor_si128(move_128(lane[i], by_128_bytes), load_128(p + 16 * i));

    // Each lane onto the last, by its distance from it.
    __m128i last = lane[7];
#pragma GCC unroll 8
    for (int i = 0; i < 7; ++i)
        last = _mm_xor_si128(last, move_128(lane[i], factors_128(by_blocks[7 - i])));
    return finish(last, p, count);
}

// ---- 256-bit registers ----

#define FOR_256 __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1"), always_inline)) inline

FOR_256 __m256i factors_256(const FoldFactors &f)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(&f)));
}

FOR_256 __m256i load_256(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }

FOR_256 __m256i move_256(__m256i lanes, __m256i factors)
{
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(lanes, factors, 0x00), _mm256_clmulepi64_epi128(lanes, factors, 0x11));
}

// Two lanes to one: the first moved onto the second.
FOR_256 __m128i narrow_256(__m256i lanes)
{
    return _mm_xor_si128(_mm256_extracti128_si256(lanes, 1), move_128(_mm256_castsi256_si128(lanes), factors_128(by_blocks[1])));
}

// ---- 512-bit registers ----

#define FOR_512 __attribute__((target("avx512f,avx2,vpclmulqdq,pclmul,sse4.1"), always_inline)) inline

FOR_512 __m512i factors_512(const FoldFactors &f)
{
    return _mm512_set_epi64((long long)f.high_half, (long long)f.low_half, (long long)f.high_half, (long long)f.low_half,
                            (long long)f.high_half, (long long)f.low_half, (long long)f.high_half,
                            (long long)f.low_half);
}

FOR_512 __m512i load_512(const uint8_t *p) { return _mm512_loadu_si512(p); }

// A pair of factors from a table, in every lane. (Here and below the masked forms
// with an all-ones mask: in GCC 12 the plain forms warn of an undefined operand.)
FOR_512 __m512i factors_512_at(const FoldFactors &f)
{
    return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i *>(&f)));
}

// The lanes moved forward by the distance of their factors, plus the data there.
FOR_512 __m512i fold_512(__m512i lanes, __m512i factors, __m512i data)
{
    __m512i low = _mm512_clmulepi64_epi128(lanes, factors, 0x00), high = _mm512_clmulepi64_epi128(lanes, factors, 0x11);
    return _mm512_ternarylogic_epi64(low, high, data, 0x96);  // the three XORed
}

}  // namespace

#undef FOR_128
#undef FOR_256
#undef FOR_512

bool processor_has_folding_128()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

bool processor_has_folding_128_avx() { return processor_has_folding_128() && __builtin_cpu_supports("avx"); }

bool processor_has_folding_256()
{
    return processor_has_folding_128_avx() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
}

bool processor_has_folding_512()
{
    return processor_has_folding_256() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
}

__attribute__((target("pclmul,sse4.1"))) uint32_t crc32_by_folding_128(uint32_t value, const uint8_t *p, uint32_t count)
{
    return fold_by_128(value, p, count);
}

// The same compiled for AVX: three-operand instructions make the loop a third
// shorter, so that it is no longer bound by decoding.
__attribute__((target("avx,pclmul,sse4.1"))) uint32_t crc32_by_folding_128_avx(uint32_t value, const uint8_t *p,
                                                                               uint32_t count)
{
    return fold_by_128(value, p, count);
}

// Four registers of two lanes, 128 bytes a step.
__attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1"))) uint32_t crc32_by_folding_256(uint32_t value, const uint8_t *p,
                                                                                        uint32_t count)
{
    if (count < 256)
        return fold_by_128(value, p, count);
    __m256i reg[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        reg[i] = load_256(p + 32 * i);
    reg[0] = _mm256_xor_si256(reg[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(int(value))));
    p += 128;
    count -= 128;
    const __m256i by_128_bytes = factors_256(moving(4 * 256));
    for (; count >= 128; count -= 128, p += 128)
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            reg[i] = _mm256_xor_si256(move_256(reg[i], by_128_bytes), load_256(p + 32 * i));

    // Each register onto the last, then 32 bytes a step.
    __m256i last = reg[3];
#pragma GCC unroll 4
    for (int i = 0; i < 3; ++i)
        last = _mm256_xor_si256(last, move_256(reg[i], factors_256(by_blocks[2 * (3 - i)])));
    const __m256i by_32_bytes = factors_256(by_blocks[2]);
    for (; count >= 32; count -= 32, p += 32)
        last = _mm256_xor_si256(move_256(last, by_32_bytes), load_256(p));
    return finish(narrow_256(last), p, count);
}

// Four registers of four lanes, 256 bytes a step, one register for less; at the end
// the four lanes moved onto the last at once. Short inputs take one lane, loaded
// under a mask. Every length is handled here, without a call to a narrower form.
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,vpclmulqdq,pclmul,sse4.1"))) uint32_t
crc32_by_folding_512(uint32_t value, const uint8_t *p, uint32_t count)
{
    const __m128i start = _mm_cvtsi32_si128(int(value));
    if (count < 64) {
        if (count >= 16)
            return finish(_mm_xor_si128(load_128(p), start), p + 16, count - 16);
        if (count < 4)
            return crc32_by_table(value, p, count);
        // The bytes at the end of a lane, zeros before them: zeros before the data
        // leave a CRC register of zero as it is.
        __m128i lane = _mm_xor_si128(_mm_maskz_loadu_epi8(__mmask16((1u << count) - 1), p), start);
        return reduce(_mm_shuffle_epi8(lane, load_128(shift_controls + count)));
    }
    // A long input is read in whole cache lines (from memory, loads that straddle two
    // cost a tenth of the speed): its first bytes up to a boundary go first, as a
    // short input.
    if (count >= 8192 && (uintptr_t(p) & 63) != 0) {
        uint32_t head = uint32_t(-uintptr_t(p) & 63);
        return crc32_by_folding_512(crc32_by_folding_512(value, p, head), p + head, count - head);
    }
    __m512i last;
    if (count >= 256) {
        __m512i reg[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            reg[i] = load_512(p + 64 * i);
        reg[0] = _mm512_xor_si512(reg[0], _mm512_zextsi128_si512(start));
        p += 256;
        count -= 256;
        const __m512i by_256_bytes = factors_512(moving(4 * 512));
        for (; count >= 256; count -= 256, p += 256)
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i)
                reg[i] = fold_512(reg[i], by_256_bytes, load_512(p + 64 * i));
        // Each register onto the last.
        last = reg[3];
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            last = fold_512(reg[i], factors_512(by_registers[3 - i]), last);
    } else {
        last = _mm512_xor_si512(load_512(p), _mm512_zextsi128_si512(start));
        p += 64;
        count -= 64;
    }
    // Up to three registers' worth left: each onto the last of them at once.
    if (uint32_t registers = count / 64) {
        __m512i sum = _mm512_clmulepi64_epi128(last, factors_512_at(by_registers[registers]), 0x00);
        sum = _mm512_xor_si512(sum, _mm512_clmulepi64_epi128(last, factors_512_at(by_registers[registers]), 0x11));
        for (uint32_t i = 0; i + 1 < registers; ++i)
            sum = fold_512(load_512(p + 64 * i), factors_512_at(by_registers[registers - 1 - i]), sum);
        last = _mm512_xor_si512(sum, load_512(p + 64 * (registers - 1)));
        p += 64 * registers;
        count -= 64 * registers;
    }
    // The lanes onto the fourth, each by its distance from it: one multiplication.
    const __m512i onto_fourth = _mm512_set_epi64(0, 0, (long long)by_blocks[1].high_half, (long long)by_blocks[1].low_half,
                                                 (long long)by_blocks[2].high_half, (long long)by_blocks[2].low_half,
                                                 (long long)by_blocks[3].high_half, (long long)by_blocks[3].low_half);
    __m512i moved = _mm512_xor_si512(_mm512_clmulepi64_epi128(last, onto_fourth, 0x00),
                                     _mm512_clmulepi64_epi128(last, onto_fourth, 0x11));
    __m256i halves = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xFF, moved, 0),
                                      _mm512_maskz_extracti64x4_epi64(0xFF, moved, 1));
    __m128i lane = _mm_ternarylogic_epi64(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1),
                                          _mm512_maskz_extracti32x4_epi32(0xF, last, 3), 0x96);
    return finish(lane, p, count);
}

#endif
