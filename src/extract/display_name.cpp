// display_name.cpp -- the padded form of a path on the member's line.
#include "extract/display_name.h"

#include "dos/format.h"
#include "dos/text.h"

namespace full {

namespace {

constexpr uint16_t path_size = 512;
char shown_path[path_size];

// Copies text into shown_path with control characters replaced; its length.
uint16_t copy_shown(const char *text)
{
    uint16_t length = 0;
    for (; text[length] != '\0' && length + 1u < path_size; ++length)
        shown_path[length] = is_control_character(text[length]) ? '?' : text[length];
    shown_path[length] = '\0';
    return length;
}

}  // namespace

bool has_control_character(const char *text)
{
    for (; *text != '\0'; ++text)
        if (is_control_character(*text))
            return true;
    return false;
}

const char *display_name(const char *path)
{
    uint16_t components = 1;
    // A leading backslash adds no column; the first character may be the end.
    for (uint16_t i = path[0] != '\0' ? 1 : 0; path[i] != '\0'; ++i)
        if (path[i] == '\\')
            ++components;
    uint16_t width = components >= 2 ? 26 : 13;
    uint16_t length = copy_shown(path);
    while (length < width)
        shown_path[length++] = ' ';
    shown_path[length] = '\0';
    return shown_path;
}

void print_name(const char *format, const char *name)
{
    copy_shown(name);
    print(format, shown_path);
}

}  // namespace full
