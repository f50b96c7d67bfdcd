// stamp.h -- DOS date-time stamps as text.
#pragma once
#include <stdint.h>

constexpr uint16_t stamp_text_size = 20;  // "YYYY-MM-DD HH:MM:SS" and its zero

// Writes the stamp as "%04u-%02u-%02u %02u:%02u:%02u" into text (stamp_text_size
// bytes). No field is range-checked.
void format_stamp(uint32_t stamp, char *text);
