// ratio.h -- a part of a whole in thousandths, as the listings and the progress
// percentages show it, and the wrapping sums of their figures.
#pragma once
#include <stdint.h>

// Wrapping 32-bit arithmetic, as the 16-bit original computes it.
inline int32_t wrap_add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }

// part / whole in thousandths, rounded half up; 0 when whole is 0. The sums wrap at
// 32 bits, as the 16-bit original computes them.
uint16_t ratio_permille(int32_t part, int32_t whole);
