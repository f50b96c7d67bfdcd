// linux_options_impl.h (host) -- long options and the stored command (see
// dos/linux_options.h).
#pragma once

void take_linux_options(int &argc, char **&argv, const LinuxProgram &program);
bool too_many_arguments();
void print_linux_options();
const char *shown_target(const char *path, const char *folder);
void keep_stored_command(char *words, uint8_t word_count);
const char *command_to_run();
int run_command(const char *folder);
