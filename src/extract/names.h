// names.h -- member names and name patterns: their parts, DOS wildcards, and
// names made relative so that they stay below a target folder.
#pragma once
#include <stdint.h>

#include "dos/text.h"

// '\' and '/' both separate the components of a path.
inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// Length of the directory part of path (just past its last '\', '/' or ':'); the
// parts are copied out when dir or name is given (each as large as path).
uint16_t split_path(const char *path, char *dir, char *name);
// DOS wildcard match of one name part against one pattern part: '*' runs to the
// next dot, '?' matches nothing at a dot or the end; "*.*" matches every name.
// ASCII letters compare without case.
bool wildcard_match(const char *name, const char *pattern);
// The member name as a path relative to the target directory: drive prefixes,
// leading separators, "." and ".." prefixes and every ".." component are dropped.
void strip_path_prefix(const char *name, char *out, uint16_t size);
// The folder and the relative name put together in path (size bytes); false when the
// whole does not fit.
inline bool join_target_path(char *path, uint16_t size, const char *folder, const char *relative)
{
    uint16_t length = text_copy(path, folder, size);
    return (size_t)(text_append(path, relative, size) - length) == strlen(relative);
}
