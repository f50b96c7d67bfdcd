// signature_transform.cpp -- the signature block's keyed transform, step by step.
#include "crypt/signature_transform.h"

#include "crypt/envelope_constants.h"
#include "decode/crc32.h"
#include "dos/text.h"

namespace {

uint32_t rotate_left32(uint32_t value, uint8_t count)
{
    // The mask turns the right shift for count 0 into 0, not 32, which C++ leaves undefined; count
    // must stay within 0 to 31.
    return value << count | value >> ((32u - count) & 31u);
}

uint32_t rotate_right32(uint32_t value, uint8_t count)
{
    return value >> count | value << ((32u - count) & 31u);
}

// Four table steps of value over the bytes of word, least significant first.
uint32_t fold_word(uint32_t value, uint32_t word)
{
    for (uint8_t i = 0; i < 4; ++i, word >>= 8)
        value = crc32_step(value, (uint8_t)word);
    return value;
}

// Picks one of the 16 registers but never the destination: if both are 5, the source becomes 6. A
// step's operands thus survive it unchanged, so the step can be undone.
uint8_t source_register(uint32_t x, uint8_t bit, uint16_t perturbation, uint8_t shift, uint8_t destination)
{
    uint8_t source = (uint8_t)(((x >> bit) ^ (perturbation >> shift)) & 15u);
    return source == destination ? (uint8_t)((source + 1u) & 15u) : source;
}

}  // namespace

// Registers 0-7 hold the block, 8-11 the key and 12-15 the constants. A destination has three
// bits, so only the block's registers are ever written.
void load_transform_registers(uint32_t *registers, const uint32_t *block, const EnvelopeDigest &key)
{
    memcpy(registers, block, 8 * sizeof(uint32_t));
    memcpy(registers + 8, key.w, sizeof key.w);
    memcpy(registers + 12, transform_constant, sizeof transform_constant);
}

uint32_t first_transform_key(const EnvelopeDigest &key) { return key.w[0] + key.w[1] + key.w[2] + key.w[3]; }

// x carries over from step to step, so steps must be taken from 0 upward without gaps. It depends
// on the key and step number alone, never on the registers.
TransformStep next_transform_step(uint32_t &x, uint8_t step, const EnvelopeDigest &key)
{
    uint32_t next = rotate_right32(x, transform_rotation_of(step)) * transform_factor_of(step);
    next ^= key.w[transform_left_word_of(step)] << transform_left_shift_of(step);
    next ^= key.w[transform_right_word_of(step)] >> transform_right_shift_of(step);
    next = crc32_step(next, transform_crc_byte_of(step));
    x = next;
    TransformStep decoded;
    decoded.operation = (uint8_t)((next >> transform_operation_bit) & 7u);
    decoded.destination = (uint8_t)((next >> transform_destination_bit) & 7u);
    decoded.source_a = source_register(next, transform_source_a_bit, transform_perturbation[decoded.operation],
                                       transform_perturbation_shift_a(step), decoded.destination);
    decoded.source_b = source_register(next, transform_source_b_bit, transform_perturbation[decoded.destination],
                                       transform_perturbation_shift_b(step), decoded.destination);
    return decoded;
}

// Each operation is reversible in target for given sources: multipliers are forced odd, and a CRC
// step loses nothing of its value.
void apply_transform_step(uint32_t *registers, const TransformStep &step)
{
    uint32_t &target = registers[step.destination];
    uint32_t a = registers[step.source_a];
    uint32_t b = registers[step.source_b];
    switch (step.operation) {
    case 0: target = target + a - b; break;
    case 1: target *= (a ^ b) | 1u; break;
    // Operations 2, 5 and 6 use the register numbers, not their contents: sources 3 and 9 rotate
    // by 55 & 31 = 23, or add or subtract 57 + 1 = 58.
    case 2: target = rotate_left32(target, transform_rotation_from(step.source_a, step.source_b)); break;
    case 3: target = fold_word(target, a) ^ b; break;
    case 4: target = fold_word(target, a ^ b); break;
    case 5: target += transform_small_from(step.source_a, step.source_b); break;
    case 6: target -= transform_small_from(step.source_a, step.source_b); break;
    default:
        // The added register is always a key word or a constant: sources 3 and 9 give 8 + (10 & 7)
        // = 10, the key's third word.
        target = target * (2u * a + 1u) + registers[8 + ((step.source_a ^ step.source_b) & 7u)];
        target *= (a & b) | transform_fixed_bits;
        break;
    }
}

void signature_transform(uint32_t *block, const EnvelopeDigest &key)
{
    uint32_t registers[transform_register_count];
    load_transform_registers(registers, block, key);
    uint32_t x = first_transform_key(key);
    for (uint8_t step = 0; step < transform_steps; ++step)
        apply_transform_step(registers, next_transform_step(x, step, key));
    // The result replaces the block in place.
    for (uint8_t i = 0; i < 8; ++i)
        block[i] = registers[i];
}
