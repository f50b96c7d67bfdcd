// list_fields.h -- figures and texts of a listing line that both self-extractors
// print: the compression ratio and the attribute text.
#pragma once
#include <stdint.h>

// part / whole in thousandths, rounded half up; 0 when whole is 0.
uint16_t ratio_permille(int32_t part, int32_t whole);
// "ASHR" with '-' (and 'W' for writable) where a bit is clear; text holds 5 bytes.
void attribute_string(uint16_t attributes, char *text);
