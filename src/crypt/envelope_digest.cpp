// envelope_digest.cpp -- the envelope digest: bytes from memory or from a stream.
#include "crypt/envelope_digest.h"

#include "crypt/envelope_constants.h"
#include "decode/crc32.h"

namespace {

// The table step, inline even where the build optimises for size: it runs three
// times for every byte of the file.
__attribute__((always_inline)) inline uint32_t step(uint32_t value, uint8_t byte)
{
    return (value >> 8) ^ crc32_table[(value ^ byte) & 0xFFu];
}

uint16_t rotate_left16(uint16_t value, uint8_t count)
{
    return (uint16_t)(value << count | value >> ((16u - count) & 15u));
}

uint16_t rotate_right16(uint16_t value, uint8_t count)
{
    return (uint16_t)(value >> count | value << ((16u - count) & 15u));
}

// The high half turns left by count, one bit crosses each way between the halves
// (the pair shifts as a whole, high up and low down), then the low half turns right.
uint32_t split_rotate(uint32_t value, uint8_t count)
{
    uint16_t high = rotate_left16((uint16_t)(value >> 16), count);
    uint16_t low = (uint16_t)value;
    uint16_t shifted_high = (uint16_t)(high << 1 | (low & 1u));
    uint16_t shifted_low = (uint16_t)(low >> 1 | (high & 0x8000u));
    return (uint32_t)shifted_high << 16 | rotate_right16(shifted_low, count);
}

// Four table steps of value over the bytes of word, most significant first, each
// tweaked by the round number.
uint32_t fold_round(uint32_t value, uint32_t word, uint8_t round)
{
    for (uint8_t i = 0; i < 4; ++i) {
        uint8_t byte = (uint8_t)(word >> (24u - 8u * i));
        value = crc32_step(value, (uint8_t)(byte | round << digest_round_shift[i]));
    }
    return value;
}

// One input byte: the CRC-32 in w3, the keyed mixing in w0-w2.
__attribute__((always_inline)) inline void mix_byte(EnvelopeDigest &digest, uint8_t byte)
{
    uint32_t w1 = digest.w[1];
    uint32_t w2 = digest.w[2];
    digest.w[3] = step(digest.w[3], byte);
    uint32_t w0 = step(digest.w[0] ^ w1, (uint8_t)(byte ^ w2));
    w1 = w1 * (w0 | (uint32_t)byte << 8 | digest_odd_mask) + digest_addend;
    w2 += w0;
    digest.w[0] = w0;
    digest.w[1] = w1;
    digest.w[2] = split_rotate(step(w1, (uint8_t)w0) + w2, digest_rotation_of(byte));
}

// The one loop over input, the bytes from memory when given, else from the stream
// until it ends: the mixing then exists once in the program and costs no call per
// byte of the file.
void digest_input(EnvelopeDigest &digest, Stream *stream, const uint8_t *bytes, uint32_t count)
{
    for (; count > 0; --count) {
        int byte = bytes != nullptr ? *bytes++ : stream_get(stream);
        if (byte < 0)
            return;
        mix_byte(digest, (uint8_t)byte);
    }
}

}  // namespace

void digest_start(EnvelopeDigest &digest)
{
    for (uint8_t i = 0; i < 3; ++i)
        digest.w[i] = digest_seed[i];
    digest.w[3] = crc32_preset;
}

void digest_byte(EnvelopeDigest &digest, uint8_t byte) { digest_input(digest, nullptr, &byte, 1); }

void digest_bytes(EnvelopeDigest &digest, const uint8_t *bytes, uint16_t count) { digest_input(digest, nullptr, bytes, count); }

void digest_finish(EnvelopeDigest &digest)
{
    for (uint8_t round = 0; round < digest_finish_rounds; ++round) {
        digest.w[0] = fold_round(digest.w[0], digest.w[1], round);
        digest.w[1] = fold_round(digest.w[1], digest.w[2], round);
        digest.w[2] = fold_round(digest.w[2], digest.w[0] + digest.w[1], round);
    }
    digest.w[3] ^= 0xFFFFFFFFu;
}

void digest_stream(EnvelopeDigest &digest, Stream *stream, uint32_t count) { digest_input(digest, stream, nullptr, count); }
