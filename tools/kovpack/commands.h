// commands.h -- kovpack's commands: each one's option table and its entry, which
// returns the exit code (cli_options.h).
#pragma once
#include "cli_options.h"

namespace kov {

extern const CommandSpec create_spec;
extern const CommandSpec join_spec;
extern const CommandSpec list_spec;
extern const CommandSpec test_spec;
extern const CommandSpec extract_spec;

int run_create(const ParsedCommand &command);
int run_join(const ParsedCommand &command);
int run_list(const ParsedCommand &command);
int run_test(const ParsedCommand &command);
int run_extract(const ParsedCommand &command);

}  // namespace kov
