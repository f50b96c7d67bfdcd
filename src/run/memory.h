// memory.h -- memory that ends the run when it is exhausted.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"

// A block of the near heap, or the run ends with "Out of near memory".
void *alloc_near(uint16_t bytes);
// A block of the far heap, or the run ends with "Out of memory".
FarPtr alloc_far(uint32_t bytes);
