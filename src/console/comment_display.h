// comment_display.h -- archive and member comments on the screen.
#pragma once
#include "dos/far_memory.h"

namespace full {

// Prints a zero-terminated far comment: plain text until the first ESC, the rest
// through the ANSI interpreter.
void show_comment(FarPtr text);

}  // namespace full
