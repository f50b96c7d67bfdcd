// heap.h -- the near heap (inside the data segment) and the far heap (DOS memory).
//
// Both report exhaustion by a null result; the run driver turns that into its
// "Out of near memory" / "Out of memory" messages.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"

void *near_alloc(uint16_t bytes);
void near_release(void *block);
uint16_t near_free_bytes();

FarPtr far_alloc(uint32_t bytes);
void far_release(FarPtr block);
uint32_t far_free_bytes();
