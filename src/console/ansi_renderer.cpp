// ansi_renderer.cpp -- until the screen interpreter exists, interpreted text goes to
// standard output as it is.
#include "console/ansi_renderer.h"

#include "dos/format.h"

void ansi_put(char c) { print_char(c); }
