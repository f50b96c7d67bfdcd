// driver.h -- the run of KOVSFXV from start-up to exit: its entry, its fatal path
// and the clean-up at every exit.
#pragma once
#include <stdint.h>

#include "run/program.h"

namespace full {

// The exit code a fatal message of this kind ends the run with (unless an earlier
// reason set one).
uint16_t exit_code_of(Fatal kind);
void exit_cleanup();
void entry_point(int argc, char **argv);

}  // namespace full
