// break_handling.h -- Ctrl-Break.
#pragma once

namespace full {

// The break routine: ends the run with "\nBreak signaled!\n" and exit code 11, or
// the system's way while breaks are not enabled.
void on_break();

}  // namespace full
