// process.cpp -- the end of the process, the same on every backend: the registered
// clean-up once, then the standard streams, then the backend's terminate.
#include "dos/platform.h"
#include "dos/stream.h"

namespace {
void (*exit_handler)() = nullptr;
}

void register_exit_handler(void (*handler)()) { exit_handler = handler; }

void exit_process(uint16_t code)
{
    static bool exiting = false;  // a fatal error inside the clean-up ends at once
    if (!exiting && exit_handler != nullptr) {
        exiting = true;
        exit_handler();
    }
    stream_flush_all();
    terminate_process(code);
}
