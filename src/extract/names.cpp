// names.cpp -- name parts, DOS wildcards and relative names.
#include "extract/names.h"

#include "dos/text.h"

namespace {

// A component that would climb out of its folder: two or more dots (DOS and
// Windows drop trailing blanks, so "..  " counts too).
bool is_parent_component(const char *start, uint16_t length)
{
    uint16_t dots = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (start[i] == '.')
            ++dots;
        else if (start[i] != ' ')
            return false;
    }
    return dots >= 2;
}

}  // namespace

uint16_t split_path(const char *path, char *dir, char *name)
{
    uint16_t dir_length = 0;
    for (uint16_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            dir_length = (uint16_t)(i + 1u);
    if (dir != nullptr) {
        memcpy(dir, path, dir_length);
        dir[dir_length] = '\0';
    }
    if (name != nullptr)
        strcpy(name, path + dir_length);
    return dir_length;
}

bool wildcard_match(const char *name, const char *pattern)
{
    if (text_equal_ignore_case(pattern, "*.*"))
        return true;
    while (*pattern != '\0') {
        switch (*pattern) {
        case '*':
            while (*name != '\0' && *name != '.')
                ++name;
            while (*pattern != '\0' && *pattern != '.')
                ++pattern;
            break;
        case '?':
            if (*name != '\0' && *name != '.')
                ++name;
            ++pattern;
            break;
        case '.':
            if (*name != '\0') {
                if (*name != '.')
                    return false;
                ++name;
            }
            ++pattern;
            break;
        default:
            if (upcase_ascii(*name) != upcase_ascii(*pattern))
                return false;
            ++name;
            ++pattern;
            break;
        }
    }
    return *name == '\0';
}

void strip_path_prefix(const char *name, char *out, uint16_t size)
{
    // Drive prefixes, "..\", ".\" and separators at the start, as often as they come.
    for (;;) {
        if (name[0] != '\0' && name[1] == ':')
            name += 2;
        else if (name[0] == '.' && name[1] == '.' && is_separator(name[2]))
            name += 3;
        else if (name[0] == '.' && is_separator(name[1]))
            name += 2;
        else if (is_separator(name[0]))
            ++name;
        else
            break;
    }
    // Rebuild the rest without ".." components and without empty ones; each kept
    // component keeps the separator that stood before it.
    uint16_t length = 0;
    char separator = '\\';
    out[0] = '\0';
    while (*name != '\0') {
        const char *start = name;
        while (*name != '\0' && !is_separator(*name))
            ++name;
        uint16_t component = (uint16_t)(name - start);
        if (component > 0 && !is_parent_component(start, component)) {
            if (length > 0 && length + 1u < size)
                out[length++] = separator;
            for (uint16_t i = 0; i < component && length + 1u < size; ++i)
                out[length++] = start[i];
            out[length] = '\0';
        }
        if (*name != '\0')
            separator = *name++;
    }
}
