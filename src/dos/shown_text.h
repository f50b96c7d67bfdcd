// shown_text.h -- the one filter through which names and comments from an archive
// reach the screen.
//
// Text from an archive is hostile: a character that a terminal or a console driver
// (ANSI.SYS) would act on is shown as '?', so that a name can neither send escape
// sequences nor break its line. On DOS every byte from 0x80 up is a glyph of the
// code page. A Linux terminal reads UTF-8: whole characters from U+00A0 up are
// shown, while a byte of a broken sequence and the 8-bit controls 0x80-0x9F (the
// CSI 0x9B among them), raw or encoded, are not.
#pragma once
#include <stdint.h>

#include "dos/text.h"

// Characters below 32 and DEL: never shown raw, never part of a file name.
inline bool is_control_character(char c) { return (uint8_t)c < 32 || c == 127; }
bool has_control_character(const char *text);

// The length (2 to 4) of the well-formed UTF-8 character at the start of bytes (at
// least 4 bytes, or fewer ending in 0); 0 when there is none there or it is an
// 8-bit control.
uint8_t utf8_shown_length(const uint8_t *bytes);

// A byte below 0x80 shown as it is. In a comment tab, line feed and carriage
// return stay: they lay out its lines.
inline bool byte_shown(uint8_t c, bool comment)
{
    return !is_control_character((char)c) || (comment && (c == '\t' || c == '\n' || c == '\r'));
}

// How many bytes from byte at on form one character shown as it is; 0 when that
// byte is shown as '?'. byte_at(i) gives byte i of the text, 0 at its end.
template <class ByteAt>
uint8_t shown_length(ByteAt byte_at, uint16_t at, bool comment)
{
    uint8_t c = byte_at(at);
    if constexpr (!high_bytes_are_glyphs) {
        if (c >= 0x80) {
            uint8_t window[4] = {c, 0, 0, 0};
            for (uint8_t i = 1; i < 4 && window[i - 1] != 0; ++i)
                window[i] = byte_at((uint16_t)(at + i));
            return utf8_shown_length(window);
        }
    }
    return byte_shown(c, comment) ? 1 : 0;
}

// Shows the text through put(c), one character at a time, '?' for each byte that
// is not shown as it is; unless filter is false, which writes it unchanged.
template <class ByteAt, class Put>
void show_text(ByteAt byte_at, Put put, bool comment, bool filter = true)
{
    if constexpr (high_bytes_are_glyphs) {
        // One byte is one character: the short loop (the size of KOVSFX counts).
        for (uint16_t i = 0;; ++i) {
            uint8_t c = byte_at(i);
            if (c == 0)
                return;
            put(!filter || byte_shown(c, comment) ? (char)c : '?');
        }
    } else {
        for (uint16_t i = 0; byte_at(i) != 0;) {
            uint8_t count = filter ? shown_length(byte_at, i, comment) : 1;
            if (count == 0) {
                put('?');
                ++i;
            }
            for (; count > 0; --count)
                put((char)byte_at(i++));
        }
    }
}

// Copies src as it is shown into dst (size bytes, always terminated); its length.
uint16_t copy_shown(char *dst, const char *src, uint16_t size, bool comment);
