// crc32.h -- the standard CRC-32 (reflected polynomial 0xEDB88320) with one table and
// one run-wide register.
//
// Callers preset crc_register to crc32_preset, fold bytes in, and compare the
// complement (~crc_register) with a stored check value.
#pragma once
#include <stdint.h>

constexpr uint32_t crc32_preset = 0xFFFFFFFFu;

extern uint32_t crc_register;
extern uint32_t crc32_table[256];

// Fills crc32_table; once, before any file is read.
void build_crc32_table();
// Folds count bytes into value (not complemented) and returns it; touches no state,
// so any thread may call it. DOS takes at most 65535 bytes a call (one segment); it
// needs crc32_table built, the host does not.
uint32_t crc32_continue(uint32_t value, const void *buffer, uint32_t count);
// Folds count bytes into crc_register.
void crc32_update(const void *buffer, uint16_t count);
// One table step: value >> 8 XOR table[(value XOR byte) & 0xFF].
inline uint32_t crc32_step(uint32_t value, uint8_t byte) { return (value >> 8) ^ crc32_table[(value ^ byte) & 0xFFu]; }
