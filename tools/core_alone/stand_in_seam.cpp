// stand_in_seam.cpp -- the seam of the core-alone link: the core with the backend's
// start-up and nothing of any program. Every object of the core is linked, so a
// call from the core to anything but the seam fails the link.
#include "run/program.h"

void fatal_error(Fatal, const char *, ...) { __builtin_trap(); }

void program_main(int, char **) {}
