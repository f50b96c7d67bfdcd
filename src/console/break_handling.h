// break_handling.h -- Ctrl-Break and DOS critical errors.
#pragma once

// The break routine: ends the run with "\nBreak signaled!\n" and exit code 11, or
// the system's way while breaks are not enabled.
void on_break();
// Replaces the system's abort-retry-fail dialogue.
void install_critical_error_handler();
