// list_fields.h -- figures and texts of a listing line that both self-extractors
// print: the compression ratio (dos/ratio.h) and the attribute text.
#pragma once
#include <stdint.h>

#include "dos/ratio.h"

// "ASHR" with '-' (and 'W' for writable) where a bit is clear; text holds 5 bytes.
void attribute_string(uint16_t attributes, char *text);
