// pause.h -- a pause in which the user can read the message just printed.
#pragma once
#include <stdint.h>

// Flushes standard output, then waits count seconds.
void pause_seconds(uint16_t count);
