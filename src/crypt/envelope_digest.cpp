// envelope_digest.cpp -- the envelope digest: start, finish, and the bytes of a
// stream taken in place from its buffer (the byte loop is the target's own:
// envelope_digest_bytes*.cpp).
#include "crypt/envelope_digest.h"

#include "decode/crc32.h"
#include "crypt/envelope_constants.h"

namespace {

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

}  // namespace

void digest_start(EnvelopeDigest &digest)
{
    for (uint8_t i = 0; i < 3; ++i)
        digest.w[i] = digest_seed[i];
    digest.w[3] = crc32_preset;
}

void digest_byte(EnvelopeDigest &digest, uint8_t byte) { digest_bytes(digest, &byte, 1); }

void digest_finish(EnvelopeDigest &digest)
{
    for (uint8_t round = 0; round < digest_finish_rounds; ++round) {
        digest.w[0] = fold_round(digest.w[0], digest.w[1], round);
        digest.w[1] = fold_round(digest.w[1], digest.w[2], round);
        digest.w[2] = fold_round(digest.w[2], digest.w[0] + digest.w[1], round);
    }
    digest.w[3] ^= 0xFFFFFFFFu;
}

void digest_stream(EnvelopeDigest &digest, Stream *stream, uint32_t count)
{
    while (count > 0) {
        uint16_t held = stream_buffered_input(stream);
        if (held == 0)
            return;
        uint16_t run = count < held ? (uint16_t)count : held;
        digest_far_bytes(digest, stream->buffer, stream->position, run);
        stream->position += run;
        count -= run;
    }
}
