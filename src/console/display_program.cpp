// display_program.cpp -- placeholder until the display program is started: reports
// are dropped.
#include "console/display_program.h"

void run_display_program(int32_t) {}
