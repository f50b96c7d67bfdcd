// critical_error.h -- the program's own answer to DOS critical errors (INT 24h): a
// message and "OK to retry (y/n)? " in place of the system's abort-retry-fail.
#pragma once
#include <stdint.h>

#include "dos/platform.h"

namespace full {

// The device information of standard input (IOCTL 4400h), taken when the routine
// is installed: inside the routine DOS allows its console functions only.
extern uint16_t standard_input_info;

// Standard input can supply an answer: not the NUL device, not a file at its end.
bool check_console_input();
// The routine: prints the message, asks, and answers retry, fail or quit (abort
// before DOS 3.1, which has no fail).
CriticalAnswer on_critical_error(const CriticalError &error);
// Installs it (at start-up).
void install_critical_error_handler();

}  // namespace full
