// linux_options_impl.h (DOS) -- the command line is the DOS programs' alone, and
// no command follows an extraction.
#pragma once

inline void take_linux_options(int &, char **&, const LinuxProgram &) {}
inline bool too_many_arguments() { return false; }
inline void print_linux_options() {}
inline const char *shown_target(const char *path, const char *) { return path; }
inline void keep_stored_command(char *, uint8_t) {}
inline const char *command_to_run() { return nullptr; }
inline int run_command(const char *) { return -1; }
