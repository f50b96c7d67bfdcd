// format.h -- our own printf: the formats the program prints, identical on every target.
//
// Conversions: %s %c %d %u %x %X and, with the l prefix, %ld %lu %lx %lX, plus %%.
// Flags '-' (left-justify) and '0' (zero-pad), and a decimal width. A %l conversion
// takes a 32-bit argument (int32_t or uint32_t), never a host long. The flag '?'
// (%?s, %?-12s) shows a text from the archive through the filter of shown_text.h.
#pragma once
#include <stdarg.h>
#include <stdint.h>

#include "dos/stream.h"

// Formats into out (size bytes, always terminated when size > 0; the text is cut to
// fit). Returns the length of the whole text, cut or not.
uint16_t format_text(char *out, uint16_t size, const char *format, ...);
uint16_t format_text_list(char *out, uint16_t size, const char *format, va_list args);

// Formats straight onto a stream, without any intermediate limit.
void format_to_stream(Stream *stream, const char *format, va_list args);

// Standard output.
// A fatal message as both self-extractors print it: a line feed, the message, a line feed.
void print_message_line(const char *format, va_list args);
void print(const char *format, ...);
void print_text(const char *text);
void print_char(char c);
