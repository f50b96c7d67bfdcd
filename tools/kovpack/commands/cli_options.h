// cli_options.h -- kovpack's command line: each command's options as a table, read
// GNU-style (-x VALUE, -xVALUE, --name VALUE, --name=VALUE, "--" ends the options),
// and the help text made from the same table.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace kov {

struct OptionInfo {
    char short_name;         // 0: long form only
    const char *long_name;
    const char *value_name;  // nullptr: a flag
    const char *help;
};

struct CommandInfo {
    const char *name;
    const char *operands;  // the synopsis after the options, e.g. "ARCHIVE INPUT..."
    const char *summary;   // one line
    std::vector<OptionInfo> options;
    size_t min_operands;
    size_t max_operands;  // SIZE_MAX: no limit
};

struct ParsedCommand {
    std::map<std::string, std::vector<std::string>> values;  // by long name; a flag holds ""
    std::vector<std::string> operands;
    bool help_asked = false;  // --help: nothing else was read
    bool has(const std::string &name) const { return values.count(name) != 0; }
    // The last value given, or fallback.
    std::string value(const std::string &name, const std::string &fallback = "") const;
    const std::vector<std::string> &all(const std::string &name) const;
};

// Reads the arguments after the command's name. --help is every command's option
// (the operands are then not checked). Throws std::runtime_error for an unknown
// option, a missing value or a wrong number of operands.
ParsedCommand parse_command(const CommandInfo &info, int argc, char **argv);

std::string command_help(const CommandInfo &info);

}  // namespace kov
