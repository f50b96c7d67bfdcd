// progress.h -- the progress display of a member being decoded.
#pragma once
#include <stdint.h>

namespace full {

// The member's original size; the percentage is taken of it (set by decode_member).
extern int32_t progress_total;

// Reports position bytes done: a percentage drawn in place, a byte count for a
// negative total, or a start of the display program under -@.
void show_progress(int32_t position);
// Under -& with the letter v: the free near and far memory.
void debug_memory_report();

}  // namespace full
