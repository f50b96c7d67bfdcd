// selection.h -- which members the name patterns select, and where they go.
#pragma once
#include <stdint.h>

// 0 when no pattern selects the current member, else 1 + the first pattern that does.
uint16_t select_member();
// Length of the directory part of path (just past its last '\', '/' or ':'); the
// parts are copied out when dir or name is given (each as large as path).
uint16_t split_path(const char *path, char *dir, char *name);
// DOS wildcard match of one name part against one pattern part.
bool wildcard_match(const char *name, const char *pattern);
// The member name as a path relative to the target directory: drive prefixes,
// leading separators, "." and ".." prefixes and every ".." component are dropped.
void strip_path_prefix(const char *name, char *out, uint16_t size);
// strip_path_prefix, then upcase_name.
void make_target_name(char *out, uint16_t size, const char *name);
