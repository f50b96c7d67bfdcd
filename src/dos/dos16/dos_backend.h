// dos_backend.h -- what the DOS-only files of the backend share among themselves.
#pragma once
#include <stdint.h>

// The program segment prefix, set by the start-up.
extern uint16_t dos_psp_segment;

// Symbols of the linker script (offsets in the data segment).
extern "C" uint8_t __heap_start[], __heap_end[];

void dos_start_heaps();
// The highest byte of the near heap in use so far, counted from its start.
uint16_t near_heap_peak();
