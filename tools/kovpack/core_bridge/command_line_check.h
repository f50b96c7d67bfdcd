// command_line_check.h -- a built-in command line checked before it is stored: by
// the switch parser of the stub that will run it, and against the line's limit.
#pragma once
#include <string>

namespace kov {

// Which parser a stub runs.
enum class StubFamily {
    full,     // KOVSFXV, kovsfxv
    compact,  // KOVSFX, kovsfx
    unknown,  // any other stub file: the line must pass both
};

// The characters a built-in line holds after "))".
constexpr size_t builtin_line_limit = 80;

struct CommandLineVerdict {
    std::string problem;  // why the stub would refuse the line; empty when it takes it
    std::string warning;  // a line the stub takes but that does not do what is meant
};

CommandLineVerdict check_command_line(const std::string &arguments, StubFamily family);

}  // namespace kov
