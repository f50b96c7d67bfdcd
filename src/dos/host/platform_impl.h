// platform_impl.h (host) -- C library primitives and target constants of the Linux build.
#pragma once
#include <stddef.h>
#include <string.h>

// A byte-at-a-time upward copy (see text.h).
inline void forward_copy(unsigned char *to, const unsigned char *from, unsigned short count)
{
    for (unsigned short i = 0; i < count; ++i)
        to[i] = from[i];
}

// Linux text files keep their line ends: text-mode streams translate nothing.
constexpr bool text_streams_translate_crlf = false;

// The terminal reads UTF-8, where bytes from 0x80 up form characters and include
// the 8-bit controls (see shown_text.h).
constexpr bool high_bytes_are_glyphs = false;

// Linux names keep their case: a target folder on the command line is not upper-cased.
constexpr bool names_keep_case = true;

// The Linux programs read the extended headers of ours: a member's mode and link,
// an installer's command.
constexpr bool reads_extended_records = true;
