// member_sink.h -- where the decoder of methods 1-3 delivers a member, and what it
// asks of the program that runs it.
#pragma once
#include <stdint.h>

struct MemberSink {
    // Takes every decoded block in order: each full window, then the last part.
    void (*write)(const uint8_t *block, uint16_t count);
    // Bytes decoded so far: 0 at the start, then before each full window is written.
    void (*progress)(int32_t position);
};
