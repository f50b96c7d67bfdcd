// envelope_digest.h -- the 128-bit digest that binds an envelope to its file and text.
//
// w3 runs the standard CRC-32 of the input; w0 to w2 are a keyed mixing state built
// from the same table step, a multiplication and a split rotation.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

struct EnvelopeDigest {
    uint32_t w[4];  // w0, w1, w2, w3; compared as four little-endian words in that order
};

void digest_start(EnvelopeDigest &digest);
void digest_byte(EnvelopeDigest &digest, uint8_t byte);
// The same as digest_byte for each of count bytes (the byte loop, one per target).
void digest_bytes(EnvelopeDigest &digest, const uint8_t *bytes, uint16_t count);
// Bytes index to index + count - 1 of a far block (within one segment on DOS).
void digest_far_bytes(EnvelopeDigest &digest, FarPtr block, uint16_t index, uint16_t count);
// After one finish w3 is the standard CRC-32 of the bytes; a second finish is allowed
// and mixes further (the envelope compares both).
void digest_finish(EnvelopeDigest &digest);
// Folds the next count bytes of stream in, fewer when the file ends first.
void digest_stream(EnvelopeDigest &digest, Stream *stream, uint32_t count);
// Gives back the memory a byte loop took for its tables, so that a check leaves the
// rest of the run what it had before; the next digest takes it again.
void digest_release_tables();
