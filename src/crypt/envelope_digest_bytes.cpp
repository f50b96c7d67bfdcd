// envelope_digest_bytes.cpp -- host: the digest's byte loop in portable C.
#include "decode/crc32.h"
#include "crypt/envelope_constants.h"
#include "crypt/envelope_digest.h"

namespace {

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

// The four words stay in locals across the bytes: the chain is serial, so the
// loop runs at its latency.
void mix_bytes(EnvelopeDigest &digest, const uint8_t *bytes, uint32_t count)
{
    uint32_t w0 = digest.w[0], w1 = digest.w[1], w2 = digest.w[2], w3 = digest.w[3];
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte = bytes[i];
        w3 = crc32_step(w3, byte);
        w0 = crc32_step(w0 ^ w1, (uint8_t)(byte ^ w2));
        w1 = w1 * (w0 | (uint32_t)byte << 8 | digest_odd_mask) + digest_addend;
        w2 += w0;
        w2 = split_rotate(crc32_step(w1, (uint8_t)w0) + w2, digest_rotation_of(byte));
    }
    digest.w[0] = w0;
    digest.w[1] = w1;
    digest.w[2] = w2;
    digest.w[3] = w3;
}

}  // namespace

void digest_bytes(EnvelopeDigest &digest, const uint8_t *bytes, uint16_t count) { mix_bytes(digest, bytes, count); }

void digest_release_tables() {}

void digest_far_bytes(EnvelopeDigest &digest, FarPtr block, uint16_t index, uint16_t count)
{
    mix_bytes(digest, block.address + index, count);
}
