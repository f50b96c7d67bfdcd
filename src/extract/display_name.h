// display_name.h -- a path as the member's line shows it.
#pragma once

// The path padded with blanks to 13 columns, or 26 when it has two components or
// more (a path at least that long is shown as it is). The result lives in one
// static buffer: a caller that needs two at once copies the first away.
const char *display_name(const char *path);
