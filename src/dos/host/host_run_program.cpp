// host_run_program.cpp (host) -- starting another program: not yet.
#include "dos/platform.h"

bool run_program(const char *, const char *const *) { return false; }
