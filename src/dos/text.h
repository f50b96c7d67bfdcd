// text.h -- memory and string primitives the core may use, plus small text helpers.
//
// memcpy, memset, memmove, memcmp and strlen come from the backend (the host's C
// library, or the DOS runtime's own definitions). So does forward_copy(to, from,
// count): count bytes copied upward one at a time, so that a source that overlaps the
// copy just behind it repeats its pattern (an LZ match). Everything else here is ours.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform_impl.h"

inline char upcase_ascii(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }
// Upper-cases text in place: ASCII letters, and on DOS the other characters by the
// country case map (the backend supplies it).
void upcase_string(char *text);

// Copies src into dst of size bytes, cutting it to size - 1 characters; always terminated.
// Returns the length stored.
uint16_t text_copy(char *dst, const char *src, uint16_t size);
// Appends src to the text in dst (size bytes in all), cutting as text_copy does.
uint16_t text_append(char *dst, const char *src, uint16_t size);
// Equal after upper-casing ASCII letters a-z only.
bool text_equal_ignore_case(const char *a, const char *b);
// The first count characters equal after ASCII upper-casing.
bool text_prefix_equal_ignore_case(const char *a, const char *b, uint16_t count);
// Position of c in text, or -1.
int text_find(const char *text, char c);
// Decimal number at the start of text (digits only), 32-bit; *end receives the first other character.
uint32_t text_to_number(const char *text, const char **end);
// The part of a path after its last '\' or '/' (all of it when there is none).
const char *text_name_part(const char *path);
// Removes leading and trailing blanks and tabs in place.
void text_trim_blanks(char *text);
