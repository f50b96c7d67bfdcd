// member_input.h -- what a decoder is given of a member: where its compressed bytes
// come from, the count of those not yet consumed, their decryption and the size the
// data decodes to.
//
// One instance, filled by the program before each decoding: the readers keep their
// state in statics too, and a structure passed to every routine would cost the
// 16-bit programs bytes at each call.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

struct MemberInput {
    // The bytes: read from stream at its current position, or, when memory is set
    // (host builds: tests, fuzzing), taken from memory up to memory_end. Past the
    // end of either they read as 0xFF, as a stream's -1 does.
    Stream *stream;
    const uint8_t *memory;
    const uint8_t *memory_end;
    // The member's bytes not yet consumed, as the program sets it from its header.
    // The readers count it down as they fetch (zeros past the data are not counted)
    // and keep it exact whenever they call the sink: a program's progress display
    // reads it there. Afterwards it is the count of bytes left over.
    int32_t left;
    // A garbled member's decryption, applied to every byte supplied, the zero fill
    // past the data included; null for a plain member.
    void (*decrypt)(uint8_t *bytes, uint16_t count);
    int32_t original_size;  // bytes the data decodes to
};

extern MemberInput member_input;

// The source's next byte (0xFF past its end); the count is the caller's to keep.
uint8_t take_input_byte();
// Up to count of the source's next bytes (fewer only at its end); the count is the
// caller's to keep.
uint16_t take_input_bytes(uint8_t *to, uint16_t count);
// Passes over up to count of the source's next bytes (a stream is moved by a seek).
void pass_input_bytes(int32_t count);
// Plain bytes from a stream that translates nothing: a reader may take them from
// the stream's buffer itself.
bool input_is_direct();
