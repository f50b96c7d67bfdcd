// commands.h -- kovpack's commands: each one's option table (cli_options.h) and its
// entry.
//
// One error path: a command that cannot go on throws std::runtime_error with the
// message for the user (the core's fatal errors arrive the same way, core_seam.cpp).
// Problems that do not stop it (a damaged member, an input left out) are reported
// where they happen and come back in its Outcome. kovpack.cpp turns both into the
// exit code.
#pragma once
#include "cli_options.h"

namespace kov {

enum class Outcome {
    done,
    warnings,  // done, but something was skipped or looked wrong
    errors,    // done as far as it could go; what failed was reported and not kept
};

extern const CommandInfo create_info;
extern const CommandInfo join_info;
extern const CommandInfo list_info;
extern const CommandInfo test_info;
extern const CommandInfo extract_info;

Outcome run_create(const ParsedCommand &command);
Outcome run_join(const ParsedCommand &command);
Outcome run_list(const ParsedCommand &command);
Outcome run_test(const ParsedCommand &command);
Outcome run_extract(const ParsedCommand &command);

}  // namespace kov
