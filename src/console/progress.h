// progress.h -- the progress display of a member being decoded.
#pragma once
#include <stdint.h>

namespace full {

// Reports position bytes done of member_output.progress_total: a percentage drawn in place, a byte count for a
// negative total, or a start of the display program under -@.
void show_progress(int32_t position);
// Under -& with the letter v: the free near and far memory.
void debug_memory_report();

}  // namespace full
