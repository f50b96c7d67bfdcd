// selection.h -- which members the name patterns select, and where they go.
#pragma once
#include <stdint.h>

namespace full {

// 0 when no pattern selects the current member, else 1 + the first pattern that does.
uint16_t select_member();
// strip_path_prefix, then upcase_name.
void make_target_name(char *out, uint16_t size, const char *name);

}  // namespace full
