// builtin_command_line.h -- the command line an archive comment carries: "))" and up
// to 80 characters of arguments, used when the program was started without any.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"

// Gives each space-separated token of the comment's built-in line, left to right, to
// take_argument as if it had been typed (a comment that does not begin with "))"
// has none). Returns the offset at which the displayable rest of the comment begins:
// the line after the built-in one, or the rest of a line longer than 80 characters.
uint16_t apply_builtin_command_line(FarPtr comment, void (*take_argument)(char *argument));
