// core_seam.cpp -- the core's fatal errors in kovpack: outside a trap they end the
// tool with exit code 2 (the atexit clean-up removes unfinished outputs); inside
// one they return to the trap with their message.
#include "core_seam.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "run/program.h"

namespace {

std::jmp_buf *active_trap = nullptr;
char trapped_message[256];

}  // namespace

void fatal_error(Fatal, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (active_trap != nullptr) {
        std::vsnprintf(trapped_message, sizeof trapped_message, format, args);
        va_end(args);
        std::longjmp(*active_trap, 1);
    }
    std::fflush(stdout);
    std::fputs("kovpack: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::exit(2);
}

namespace kov {

std::string trap_fatal_errors(void (*body)(void *context), void *context)
{
    std::jmp_buf trap;
    std::jmp_buf *outer = active_trap;
    trapped_message[0] = '\0';
    if (setjmp(trap) == 0) {
        active_trap = &trap;
        body(context);
        active_trap = outer;
        return "";
    }
    active_trap = outer;
    return trapped_message[0] != '\0' ? trapped_message : "a fatal error";
}

}  // namespace kov
