// display_name.cpp -- the padded form of a path on the member's line.
#include "extract/display_name.h"

#include <stdint.h>

#include "dos/text.h"

namespace {

constexpr uint16_t path_size = 512;
char shown_path[path_size];

}  // namespace

const char *display_name(const char *path)
{
    uint16_t components = 1;
    for (uint16_t i = 1; path[i] != '\0'; ++i)
        if (path[i] == '\\')
            ++components;
    uint16_t width = components >= 2 ? 26 : 13;
    uint16_t length = text_copy(shown_path, path, path_size);
    while (length < width)
        shown_path[length++] = ' ';
    shown_path[length] = '\0';
    return shown_path;
}
