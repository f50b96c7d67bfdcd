// crc32_folding.cpp -- host, x86-64: the CRC-32 by carry-less multiplication, as in
// Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ".
//
// Registers of 16-byte lanes take in the data; at every step each lane is moved
// forward past the data the registers hold together and the next data added to it
// (crc32_fold_factor says how). At the end every lane is moved onto the last one,
// which is then congruent to all the data so far, and reduced to the 32-bit value.
// Several registers keep the multiplier busy while each product is under way. Each
// form is compiled for its own instructions only and chosen at run time.
//
// The multiplier takes one instruction of any width every other cycle here, so the
// count of multiplications a call decides the speed of short inputs: the 512-bit form
// spends none on partial blocks and moves its registers onto the end directly.
#if defined(__x86_64__)
#include <immintrin.h>

#include "decode/crc32_forms.h"

namespace {

struct alignas(16) FoldFactors {
    uint64_t low_half, high_half;
};

// The factors that move a 128-bit lane forward by `bits`.
consteval FoldFactors moving(uint32_t bits) { return {crc32_fold_factor(bits + 32), crc32_fold_factor(bits - 32)}; }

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

// The CRC of 96 bits laid out as the first step of `reduce` leaves them: Barrett's
// reduction to 32 with a 64-bit quotient.
FOR_128 uint32_t reduce_96(__m128i lane)
{
    constexpr uint64_t quotient = crc32_quotient_96();
    // The quotient by the polynomial: the high 64 bits, plus their product with
    // x^96 / polynomial less its x^64 (the product's high half, one place on).
    __m128i times = _mm_clmulepi64_si128(lane, _mm_set_epi64x(0, (long long)quotient), 0x00);
    __m128i whole = _mm_xor_si128(lane, _mm_slli_epi64(times, 1));
    // The 96 bits less the quotient times the polynomial leave the remainder.
    __m128i product = _mm_clmulepi64_si128(whole, _mm_set_epi64x(0, (long long)crc32_polynomial_factor), 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(lane, product), 2));
}

// The CRC of one lane's 16 bytes from a zero register, x^32 * lane modulo the
// polynomial: the low half times x^96 onto the high half leaves 96 bits.
FOR_128 uint32_t reduce(__m128i lane)
{
    constexpr uint64_t x96 = crc32_fold_factor(96);
    // x^32 * lane in 96 bits (the highest powers in the low 64).
    return reduce_96(_mm_xor_si128(_mm_srli_si128(lane, 8), _mm_clmulepi64_si128(lane, _mm_set_epi64x((long long)x96, 0), 0x10)));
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
//
// The input is read as if zeros came before it, enough to fill whole 64-byte
// registers: zeros before the data leave a CRC register of zero as it is, once the
// starting value is added to the first bytes. So the registers end where the input
// ends and no length leaves a partial block. At the end each register is moved
// straight onto the input's last 64 bits, one multiplication a register, and the
// sum needs only Barrett's reduction. (vpermb from AVX-512 VBMI, on every processor
// with these multiplications on 512-bit registers, turns the bytes of a register.)

#define FOR_512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2,avx2,vpclmulqdq,pclmul,sse4.1"), always_inline)) inline

// The factors for each lane of a register: to_end[n] moves the lanes of the register
// n registers before the last onto the last 64 bits of the input.
struct alignas(64) RegisterFactors {
    FoldFactors lane[4];
};

consteval RegisterFactors to_end_from(uint32_t registers)
{
    RegisterFactors f{};
    for (uint32_t i = 0; i < 4; ++i)
        f.lane[i] = moving(512 * registers + 128 * (3 - i) + 64);
    return f;
}

// Up to three registers after the four that fold the middle, and those four.
constexpr RegisterFactors to_end[7] = {to_end_from(0), to_end_from(1), to_end_from(2), to_end_from(3),
                                       to_end_from(4), to_end_from(5), to_end_from(6)};

// 0, 1, ..., 63: plus n, the order that turns a register's bytes by n.
struct alignas(64) ByteOrder {
    uint8_t index[64];
};

consteval ByteOrder in_order()
{
    ByteOrder order{};
    for (uint8_t i = 0; i < 64; ++i)
        order.index[i] = i;
    return order;
}

constexpr ByteOrder byte_order = in_order();

// The middle of a long input is asked for ahead of its folding, 8 KB ahead or halfway
// to the end when that is nearer: a new input's first reads wait for memory, and the
// processor's own prefetching starts late.
constexpr uint32_t read_ahead = 8192;

FOR_512 __m512i load_512(const uint8_t *p) { return _mm512_loadu_si512(p); }

// Register r's bytes turned by n: byte i of the result is byte (i - n) mod 64 of r.
FOR_512 __m512i turned(__m512i r, uint32_t n)
{
    __m512i order = _mm512_load_si512(byte_order.index);
    return _mm512_maskz_permutexvar_epi8(~0ull, _mm512_sub_epi8(order, _mm512_set1_epi8(char(n))), r);
}

// The lanes moved forward by the distance of their factors, plus the data there.
// (Here and above the masked forms with an all-ones mask: in GCC 12 the plain forms
// warn of an undefined operand.)
FOR_512 __m512i fold_512(__m512i lanes, __m512i factors, __m512i data)
{
    __m512i low = _mm512_clmulepi64_epi128(lanes, factors, 0x00), high = _mm512_clmulepi64_epi128(lanes, factors, 0x11);
    return _mm512_ternarylogic_epi64(low, high, data, 0x96);  // the three XORed
}

// sum plus the register `registers` registers before the last, moved onto the end.
FOR_512 __m512i add_moved_to_end(__m512i sum, __m512i r, uint32_t registers)
{
    return fold_512(r, _mm512_load_si512(&to_end[registers]), sum);
}

// The CRC value of registers moved onto the end: the 96 bits of each lane added.
FOR_512 uint32_t reduce_moved(__m512i sum)
{
    __m256i halves = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xFF, sum, 0), _mm512_maskz_extracti64x4_epi64(0xFF, sum, 1));
    return reduce_96(_mm_xor_si128(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1)));
}

// At most 64 bytes.
FOR_512 uint32_t fold_short(uint32_t value, const uint8_t *p, uint32_t count)
{
    if (count < 4) {
        for (uint32_t i = 0; i < count; ++i)
            value = (value >> 8) ^ crc32_sliced.entry[0][(value ^ p[i]) & 0xFFu];
        return value;
    }
    const __m128i start = _mm_cvtsi32_si128(int(value));
    if (count <= 16) {
        // The bytes at the end of one lane, the zeros before them.
        __m128i lane = _mm_xor_si128(_mm_maskz_loadu_epi8(__mmask16(_bzhi_u32(0xFFFF, count)), p), start);
        return reduce(_mm_shuffle_epi8(lane, load_128(shift_controls + count)));
    }
    // The same in one register: the bytes loaded at its end (the mask reads nothing
    // before them), the starting value turned to meet them.
    __m512i bytes = _mm512_maskz_loadu_epi8(~0ull << (64 - count), p + count - 64);
    __m512i last = _mm512_xor_si512(bytes, turned(_mm512_zextsi128_si512(start), 64 - count));
    return reduce_moved(add_moved_to_end(_mm512_setzero_si512(), last, 0));
}

// More than 64 bytes.
FOR_512 uint32_t fold_long(uint32_t value, const uint8_t *p, uint32_t count)
{
    const uint8_t *end = p + count;
    const uint32_t zeros = (0u - count) & 63;
    // The first register: the zeros, then the bytes that fit after them, loaded in
    // place (the mask reads nothing before the input), and the starting value turned
    // to meet them. When fewer than four bytes fit, the starting value's last bytes
    // are carried to the front of the second register. (Turning the starting value,
    // not the data, keeps the turn off the data's way.)
    const __m512i start = turned(_mm512_zextsi128_si512(_mm_cvtsi32_si128(int(value))), zeros);
    const __mmask64 after_zeros = ~0ull << zeros;
    const __m512i first =
        _mm512_xor_si512(_mm512_maskz_loadu_epi8(after_zeros, p - zeros), _mm512_maskz_mov_epi8(after_zeros, start));
    const __m512i carried = _mm512_maskz_mov_epi8(~after_zeros, start);
    if (count <= 256) {
        // The second register and those after it end where the input ends.
        const uint32_t registers = (count + 63) / 64;
        __m512i second = _mm512_xor_si512(load_512(end - 64 * (registers - 1)), carried);
        __m512i sum = add_moved_to_end(_mm512_setzero_si512(), first, registers - 1);
        sum = add_moved_to_end(sum, second, registers - 2);
        if (registers > 2) {
            sum = add_moved_to_end(sum, load_512(end - 64 * (registers - 2)), registers - 3);
            if (registers > 3)
                sum = add_moved_to_end(sum, load_512(end - 64), 0);
        }
        return reduce_moved(sum);
    }
    // Four registers, 256 bytes a step.
    const uint8_t *at = p + 64 - zeros;  // the second register
    __m512i reg[4] = {first, _mm512_xor_si512(load_512(at), carried), load_512(at + 64), load_512(at + 128)};
    at += 192;
    const __m512i by_256_bytes = _mm512_maskz_broadcast_i32x4(0xFFFF, factors_128(moving(4 * 512)));
    for (; end - at >= 256; at += 256) {
        uintptr_t halfway = uintptr_t(end - at - 256) / 2;
        const uint8_t *ahead = at + (halfway < read_ahead ? halfway : read_ahead);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            _mm_prefetch(reinterpret_cast<const char *>(ahead + 64 * i), _MM_HINT_T0);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            reg[i] = fold_512(reg[i], by_256_bytes, load_512(at + 64 * i));
    }
    // Up to three registers' worth left, after the four.
    uint32_t left = uint32_t(end - at) / 64;
    __m512i sum = _mm512_setzero_si512();
#pragma GCC unroll 4
    for (uint32_t i = 0; i < 4; ++i)
        sum = add_moved_to_end(sum, reg[i], left + 3 - i);
    for (uint32_t i = 0; i < left; ++i)
        sum = add_moved_to_end(sum, load_512(end - 64 * (i + 1)), i);
    return reduce_moved(sum);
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
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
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

// Every length in one of two forms, without a call to a narrower form.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2,avx2,vpclmulqdq,pclmul,sse4.1"))) uint32_t
crc32_by_folding_512(uint32_t value, const uint8_t *p, uint32_t count)
{
    if (count <= 64)
        return fold_short(value, p, count);
    // A long input is read in whole cache lines (from memory, loads that straddle two
    // cost a tenth of the speed): the registers end where it ends, so its bytes after
    // the last boundary go after the rest, as a short input.
    uint32_t after_boundary = count >= 8192 ? uint32_t(uintptr_t(p + count) & 63) : 0;
    value = fold_long(value, p, count - after_boundary);
    return after_boundary != 0 ? fold_short(value, p + count - after_boundary, after_boundary) : value;
}

#endif
