// display_program.h -- the external display program of -@.
#pragma once
#include <stdint.h>

namespace full {

// Starts the display program for one progress report.
void run_display_program(int32_t position);

}  // namespace full
