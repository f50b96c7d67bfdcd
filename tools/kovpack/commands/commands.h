// commands.h -- kovpack's commands: each one's option table and its entry, which
// returns the exit code (cli_options.h).
#pragma once
#include "cli_options.h"

namespace kov {

extern const CommandInfo create_info;
extern const CommandInfo join_info;
extern const CommandInfo list_info;
extern const CommandInfo test_info;
extern const CommandInfo extract_info;

int run_create(const ParsedCommand &command);
int run_join(const ParsedCommand &command);
int run_list(const ParsedCommand &command);
int run_test(const ParsedCommand &command);
int run_extract(const ParsedCommand &command);

}  // namespace kov
