// platform_impl.h (DOS) -- the C library primitives the runtime defines itself, and
// the target constants of the real-mode build.
#pragma once
#include <stddef.h>

extern "C" {
void *memcpy(void *dst, const void *src, size_t count);
void *memmove(void *dst, const void *src, size_t count);
void *memset(void *dst, int value, size_t count);
int memcmp(const void *a, const void *b, size_t count);
size_t strlen(const char *text);
int strcmp(const char *a, const char *b);
char *strcpy(char *dst, const char *src);
char *strchr(const char *text, int c);
char *strrchr(const char *text, int c);
}

// A byte-at-a-time upward copy (see text.h): rep movsb is one.
inline void forward_copy(unsigned char *to, const unsigned char *from, unsigned short count)
{
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
}

// DOS text files end their lines with CR LF; text-mode streams translate, as the
// platform's C compilers do (standard output included).
constexpr bool text_streams_translate_crlf = true;

// Every byte from 0x80 up is a glyph of the console's code page (see shown_text.h).
constexpr bool high_bytes_are_glyphs = true;

// DOS upper-cases the names it is given.
constexpr bool names_keep_case = false;

// The DOS programs pass every extended header by unread, as the format has them do.
constexpr bool reads_extended_records = false;
