// host_module_call_absent.cpp (host) -- a build without libx86emu: no loaded module
// can run, so every call reports a module that did not come back.
#include "dos/platform.h"

bool run_loaded_module(const ModuleCall &) { return false; }
