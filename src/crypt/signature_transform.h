// signature_transform.h -- the keyed transform of an envelope's signature block.
//
// Sixteen 32-bit registers: R0-R7 the block, R8-R11 the key digest, R12-R15 fixed.
// Each step changes one of R0-R7 from other registers by an invertible operation,
// so whoever holds the key can run the steps backwards (kovpack does, to seal).
// The sequence of steps depends on the key alone, never on the block.
#pragma once
#include <stdint.h>

#include "crypt/envelope_digest.h"

constexpr uint8_t transform_register_count = 16;

struct TransformStep {
    uint8_t operation;    // 0-7
    uint8_t destination;  // R0-R7
    uint8_t source_a;     // R0-R15, never the destination
    uint8_t source_b;
};

void load_transform_registers(uint32_t *registers, const uint32_t *block, const EnvelopeDigest &key);
// The step key x before step 0; next_transform_step moves x on to step number step
// and decodes that step from it.
uint32_t first_transform_key(const EnvelopeDigest &key);
TransformStep next_transform_step(uint32_t &x, uint8_t step, const EnvelopeDigest &key);
void apply_transform_step(uint32_t *registers, const TransformStep &step);

// Transforms the eight words of block in place under key.
void signature_transform(uint32_t *block, const EnvelopeDigest &key);
