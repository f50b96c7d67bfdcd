// display_name.h -- a path or a member's name as the member's line shows it.
//
// Names come from the archive: a control character in one is shown as '?', so that
// a name can neither send the terminal escape sequences nor break the line.
#pragma once
#include <stdint.h>

namespace full {

// Characters below 32 and DEL: never shown raw, never part of a file name.
inline bool is_control_character(char c) { return (uint8_t)c < 32 || c == 127; }
bool has_control_character(const char *text);

// The path padded with blanks to 13 columns, or 26 when it has two components or
// more (a path at least that long is shown as it is). The result lives in one
// static buffer: a caller that needs two at once copies the first away.
const char *display_name(const char *path);
// Prints format (one "%s") with the name, control characters shown as '?'.
void print_name(const char *format, const char *name);

}  // namespace full
