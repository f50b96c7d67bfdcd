// far_memory.cpp -- far text helpers built on the backend's accessors.
#include "dos/far_memory.h"

// Both helpers read far text byte by byte through far_get8, bounded by the caller's size or limit
// when no zero turns up.
uint16_t far_string_copy_out(char *dst, FarPtr src, uint16_t size)
{
    uint16_t length = 0;
    if (size == 0)
        return 0;
    // Size 4 copies at most three characters, leaving dst[3] for the zero.
    while (length + 1u < size) {
        char c = (char)far_get8(src, length);
        if (c == '\0')
            break;
        dst[length++] = c;
    }
    dst[length] = '\0';
    return length;
}

