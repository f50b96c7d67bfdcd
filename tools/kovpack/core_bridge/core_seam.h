// core_seam.h -- kovpack's side of the core's seam: how a fatal error of the core
// ends kovpack, and how a check runs core code that may end in one.
#pragma once
#include <string>

namespace kov {

// Runs body(context) and returns the message of the fatal error the core raised in
// it, or an empty text when it ran to its end. Nothing is printed. body must hold no
// object with a destructor across its calls into the core: a fatal error leaves it
// through longjmp.
std::string trap_fatal_errors(void (*body)(void *context), void *context);

}  // namespace kov
