// ratio.h -- a part of a whole in thousandths, as the listings and the progress
// percentages show it.
#pragma once
#include <stdint.h>

// part / whole in thousandths, rounded half up; 0 when whole is 0. The sums wrap at
// 32 bits, as the 16-bit original computes them.
uint16_t ratio_permille(int32_t part, int32_t whole);
