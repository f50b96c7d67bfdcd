// envelope.h -- verification of an archive's security envelope.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

// The number of failed comparisons (0 valid). Fills text_out (80 bytes) with the
// signature text of a valid envelope.
uint16_t verify_envelope(Stream *stream, uint32_t position, char *text_out);
