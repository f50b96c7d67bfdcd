// text.cpp -- small text helpers shared by every module.
#include "dos/text.h"

// Bounded copying and appending, ASCII case-blind comparison, searching, number parsing and
// trimming, done on NUL-terminated strings in the caller's own buffers. text_append hands its work
// to text_copy, so both cut and terminate alike, and no state is kept between calls.
uint16_t text_copy(char *dst, const char *src, uint16_t size)
{
    uint16_t length = 0;
    if (size == 0)
        return 0;
    // The + 1u keeps a byte for the terminator: size 4 with "abcdef" stores "abc" and returns 3.
    while (src[length] != '\0' && length + 1u < size) {
        dst[length] = src[length];
        ++length;
    }
    dst[length] = '\0';
    return length;
}

uint16_t text_append(char *dst, const char *src, uint16_t size)
{
    uint16_t used = (uint16_t)strlen(dst);
    // Without this exit the subtraction below could wrap to a huge size.
    if (used >= size)
        return used;
    return (uint16_t)(used + text_copy(dst + used, src, (uint16_t)(size - used)));
}

bool text_equal_ignore_case(const char *a, const char *b)
{
    // Testing only a for its end is enough: if b ends first, its NUL differs from *a and stops the
    // loop.
    while (*a != '\0' && upcase_ascii(*a) == upcase_ascii(*b)) {
        ++a;
        ++b;
    }
    return upcase_ascii(*a) == upcase_ascii(*b);
}

bool text_prefix_equal_ignore_case(const char *a, const char *b, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        if (upcase_ascii(a[i]) != upcase_ascii(b[i]))
            return false;
        if (a[i] == '\0')
            return true;
    }
    return true;
}

int text_find(const char *text, char c)
{
    for (int i = 0; text[i] != '\0'; ++i)
        if (text[i] == c)
            return i;
    return -1;
}

uint32_t text_to_number(const char *text, const char **end)
{
    uint32_t value = 0;
    // Larger numbers wrap modulo 2^32: "4294967296" gives 0.
    while (*text >= '0' && *text <= '9')
        value = value * 10u + (uint32_t)(*text++ - '0');
    if (end != nullptr)
        *end = text;
    return value;
}

void text_trim_blanks(char *text)
{
    uint16_t start = 0;
    while (text[start] == ' ' || text[start] == '\t')
        ++start;
    uint16_t length = (uint16_t)strlen(text + start);
    while (length > 0 && (text[start + length - 1] == ' ' || text[start + length - 1] == '\t'))
        --length;
    // The ranges can overlap, which memcpy does not allow.
    memmove(text, text + start, length);
    text[length] = '\0';
}

const char *text_name_part(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}
