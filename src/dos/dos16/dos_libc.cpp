// dos_libc.cpp -- the C library routines the core and the compiler call, for a
// target without a C library.
//
// The copies use the string instructions (ES = DS throughout), so the compiler can
// never turn them back into calls of themselves.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void *memcpy(void *dst, const void *src, size_t count)
{
    void *to = dst;
    asm volatile("rep movsb" : "+D"(to), "+S"(src), "+c"(count) : : "memory");
    return dst;
}

void *memmove(void *dst, const void *src, size_t count)
{
    if ((uintptr_t)dst <= (uintptr_t)src || (uintptr_t)dst >= (uintptr_t)src + count)
        return memcpy(dst, src, count);
    // Overlapping with dst above src: copy backwards.
    void *to = (uint8_t *)dst + count - 1;
    const void *from = (const uint8_t *)src + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return dst;
}

void *memset(void *dst, int value, size_t count)
{
    void *to = dst;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return dst;
}

int memcmp(const void *a, const void *b, size_t count)
{
    const uint8_t *x = (const uint8_t *)a, *y = (const uint8_t *)b;
    for (; count > 0; --count, ++x, ++y)
        if (*x != *y)
            return *x < *y ? -1 : 1;
    return 0;
}

size_t strlen(const char *text)
{
    const char *end = text;
    while (*end != '\0')
        ++end;
    return (size_t)(end - text);
}

int strcmp(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return (int)(uint8_t)*a - (int)(uint8_t)*b;
}

char *strcpy(char *dst, const char *src)
{
    char *out = dst;
    while ((*out++ = *src++) != '\0') {
    }
    return dst;
}

char *strchr(const char *text, int c)
{
    for (;; ++text) {
        if (*text == (char)c)
            return (char *)text;
        if (*text == '\0')
            return nullptr;
    }
}

char *strrchr(const char *text, int c)
{
    const char *found = nullptr;
    for (;; ++text) {
        if (*text == (char)c)
            found = text;
        if (*text == '\0')
            return (char *)found;
    }
}

// Static objects are never destroyed: the process ends through DOS.
void *__dso_handle;
int __cxa_atexit(void (*)(void *), void *, void *) { return 0; }
}
