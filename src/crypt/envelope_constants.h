// envelope_constants.h -- the fixed values of our security envelopes.
//
// These numbers identify the envelopes that this program accepts and that kovpack
// seals: changing any of them makes every envelope sealed before the change fail.
// The verifier and the sealer both take them from here and nowhere else.
#pragma once
#include <stdint.h>

// ---- digest (EnvelopeDigest)

// w0, w1, w2 at the start of a digest.
inline constexpr uint32_t digest_seed[3] = {0x4B4F5653u, 0x2E1A7C93u, 0xD35F0B68u};
// w1 = w1 * m + addend, m = w0 | byte << 8 | odd mask (bit 0 set: m is odd).
constexpr uint32_t digest_odd_mask = 0x40000001u;
constexpr uint32_t digest_addend = 0x6C8E9CF5u;
// The split rotation of w2 turns by the byte's two nibbles XOR-ed together.
constexpr uint8_t digest_rotation_of(uint8_t byte) { return (uint8_t)((byte ^ (byte >> 4)) & 0x0Fu); }
// Finishing rounds, and how far the round number is shifted into each of the four
// bytes (most significant first) folded in a round; rounds < 4 keep it in the byte.
constexpr uint8_t digest_finish_rounds = 4;
inline constexpr uint8_t digest_round_shift[4] = {3, 0, 6, 1};

// ---- signature transform

// Destinations come from x, so a word may go unwritten for a while: 240 steps let
// every input word reach every output word under all but about 1 key in 2000.
constexpr uint8_t transform_steps = 240;
// The step's key word x moves on each step: rotated right, multiplied by an odd
// factor, two key words shifted in, one CRC step over a byte of the step number.
constexpr uint8_t transform_rotation_of(uint8_t step) { return (uint8_t)((step * 11u + 5u) & 31u); }
constexpr uint32_t transform_factor_of(uint8_t step) { return 0x2C1B3C6Du ^ ((uint32_t)step << 9); }
constexpr uint8_t transform_left_word_of(uint8_t step) { return (uint8_t)(step & 3u); }
constexpr uint8_t transform_right_word_of(uint8_t step) { return (uint8_t)((step + 1u + (step >> 2)) & 3u); }
constexpr uint8_t transform_left_shift_of(uint8_t step) { return (uint8_t)((step * 3u) & 15u); }
constexpr uint8_t transform_right_shift_of(uint8_t step) { return (uint8_t)((step * 5u + 1u) & 15u); }
constexpr uint8_t transform_crc_byte_of(uint8_t step) { return (uint8_t)(step * 0x9Du + 0x3Bu); }
// Where the operation (3 bits), the destination (3 bits) and the sources (4 bits
// each) stand in x.
constexpr uint8_t transform_operation_bit = 29;
constexpr uint8_t transform_destination_bit = 7;
constexpr uint8_t transform_source_a_bit = 12;
constexpr uint8_t transform_source_b_bit = 22;
// Source a is XOR-ed with four bits of the entry of its operation, source b with
// four bits of the entry of its destination; the step number picks the four bits.
inline constexpr uint16_t transform_perturbation[8] = {0x93E1u, 0x5A27u, 0xC60Du, 0x18B4u,
                                                0xE75Au, 0x3C98u, 0x7F06u, 0xA4C3u};
constexpr uint8_t transform_perturbation_shift_a(uint8_t step) { return (uint8_t)(step & 12u); }
constexpr uint8_t transform_perturbation_shift_b(uint8_t step) { return (uint8_t)((step + 8u) & 12u); }
// Registers R12 to R15.
inline constexpr uint32_t transform_constant[4] = {0x7B3D91C5u, 0x0E6A4F27u, 0xB58C2D13u, 0x61F0E89Bu};
// Operation 2's rotation, operations 5 and 6's small number, operation 7's fixed bits.
constexpr uint8_t transform_rotation_from(uint8_t a, uint8_t b) { return (uint8_t)((a * 3u + b * 5u + 1u) & 31u); }
constexpr uint32_t transform_small_from(uint8_t a, uint8_t b) { return ((uint32_t)a << 4 | b) + 1u; }
constexpr uint32_t transform_fixed_bits = 0x10008001u;

// ---- text scramble

// OR-ed into each key byte before it is XOR-ed into the text.
constexpr uint8_t text_scramble_mask = 0x21u;
