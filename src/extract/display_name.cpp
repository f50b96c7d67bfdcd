// display_name.cpp -- the padded form of a path on the member's line.
#include "extract/display_name.h"

#include "dos/format.h"
#include "dos/shown_text.h"
#include "dos/text.h"

namespace full {

namespace {

constexpr uint16_t path_size = 512;
char shown_path[path_size];

}  // namespace

const char *display_name(const char *path)
{
    uint16_t components = 1;
    // A leading backslash adds no column; the first character may be the end.
    for (uint16_t i = path[0] != '\0' ? 1 : 0; path[i] != '\0'; ++i)
        if (path[i] == '\\')
            ++components;
    uint16_t width = components >= 2 ? 26 : 13;
    uint16_t length = copy_shown(shown_path, path, path_size, false);
    while (length < width)
        shown_path[length++] = ' ';
    shown_path[length] = '\0';
    return shown_path;
}

void print_name(const char *format, const char *name)
{
    copy_shown(shown_path, name, path_size, false);
    print(format, shown_path);
}

}  // namespace full
