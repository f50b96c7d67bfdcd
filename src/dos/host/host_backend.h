// host_backend.h -- what the host backend's files share among themselves.
#pragma once

// A duplicate of the standard output the program started with; "CON" falls back
// to it where there is no terminal.
extern int host_original_stdout;

void host_start_runtime();
// Standard output is written at once on a terminal and buffered elsewhere.
void host_update_output_mode();
