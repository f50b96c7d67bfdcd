// builtin_command_line.cpp -- the command line an archive comment carries.
#include "archive/builtin_command_line.h"

namespace {

constexpr uint16_t builtin_line_limit = 80;
// The line's tokens, split in place; the arguments point into it for the whole run.
char builtin_line_buffer[builtin_line_limit + 1];

}  // namespace

uint16_t apply_builtin_command_line(FarPtr comment, void (*take_argument)(char *argument))
{
    if (far_get8(comment, 0) != ')' || far_get8(comment, 1) != ')')
        return 0;
    uint16_t at = 2;
    uint16_t length = 0;
    while (length < builtin_line_limit) {
        char c = (char)far_get8(comment, at);
        if (c == '\0' || c == '\n')
            break;
        builtin_line_buffer[length++] = c == ' ' ? '\0' : c;
        ++at;
    }
    builtin_line_buffer[length] = '\0';
    for (uint16_t i = 0; i < length; ++i) {
        if (builtin_line_buffer[i] == '\0' || (i > 0 && builtin_line_buffer[i - 1] != '\0'))
            continue;
        take_argument(builtin_line_buffer + i);
    }
    if (far_get8(comment, at) == '\n')
        ++at;
    return at;
}
