// envelope.h -- verification of an archive's security envelope.
//
// A secured archive carries a 120-byte block at the position its main header
// names. The block's signature, run through the keyed transform under the digest
// of its text, must give the digest of every byte of the file before the block.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

// The block: 8 bytes not examined, the signature block (eight little-endian words),
// the scrambled text (NUL-padded), and the CRC-32 register after bytes 0-115.
constexpr uint16_t envelope_block_size = 120;
constexpr uint16_t envelope_signature_offset = 8;
constexpr uint16_t envelope_signature_size = 32;
constexpr uint16_t envelope_text_offset = 40;
constexpr uint16_t envelope_text_size = 76;
constexpr uint16_t envelope_check_offset = 116;

// Set by a verification that succeeds (never cleared: the run reports it at the end).
extern bool envelope_valid;

// The number of failed comparisons: 0 valid; 1 the block is short or its check
// fails, or one digest comparison failed; 2 both failed. Prints the line
// "*** Verifying KOV-SECURITY envelope ... " and, when valid, "Valid envelope!".
// text_out (at least 77 bytes) receives the text, NUL-terminated. The stream is put
// back where it was, except after a short or damaged block.
uint16_t verify_envelope(Stream *stream, uint32_t position, char *text_out);

// Scrambles or unscrambles (the same XOR) the text of block under its signature bytes.
void scramble_envelope_text(uint8_t *block);
// The CRC-32 register after bytes 0-115 of block, preset to all ones, not complemented.
uint32_t envelope_block_check(const uint8_t *block);
