// query.h -- yes/no questions and lines typed by the user.
#pragma once
#include <stdint.h>

namespace full {

// Prints the prompt (when given) and reads answers until one is known: true for
// yes. Quit ends the run with exit code 1; Global (only when allowed) sets assume_yes.
bool query_user(bool allow_global, const char *prompt);
// Reads one line into buffer (size bytes, always terminated); returns its length.
// The end of the input ends the run.
uint16_t read_line(char *buffer, uint16_t size);
// Discards keystrokes waiting at the console; nothing when input is redirected.
void flush_keyboard();

}  // namespace full
