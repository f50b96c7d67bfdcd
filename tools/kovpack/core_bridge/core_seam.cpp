// core_seam.cpp -- the core's fatal errors in kovpack: thrown as std::runtime_error
// with the core's message, the one error path of the tool (commands.h). The core
// keeps no resource across its calls that unwinding would leak: its buffers are
// allocated once per run and its streams are closed by their owners here.
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "run/program.h"

void fatal_error(Fatal, const char *format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throw std::runtime_error(message[0] != '\0' ? message : "a fatal error");
}
