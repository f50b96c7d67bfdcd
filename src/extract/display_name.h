// display_name.h -- a path or a member's name as the member's line shows it.
//
// Names come from the archive: they are shown through the filter of shown_text.h.
#pragma once
#include <stdint.h>

#include "dos/shown_text.h"

namespace full {

// The path padded with blanks to 13 columns, or 26 when it has two components or
// more (a path at least that long is shown as it is). The result lives in one
// static buffer: a caller that needs two at once copies the first away.
const char *display_name(const char *path);
// Prints format (one "%s") with the name as it is shown.
void print_name(const char *format, const char *name);

}  // namespace full
