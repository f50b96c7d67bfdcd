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
// The most far memory held at one time, in bytes (whole paragraphs).
uint32_t far_heap_peak();

// Hooks of the measuring variant of a program (KOVSFXVD.EXE, dos_diagnostics.cpp);
// the programs themselves do nothing there.
void diagnostics_at_start();  // once the heaps exist, before program_main
void diagnostics_at_exit();   // as the process ends
