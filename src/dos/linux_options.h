// linux_options.h -- what the Linux self-extractors add to the DOS command line:
// long options, translated into the DOS switches before the program reads its
// arguments, and the command stored in the archive, run after an extraction that
// ended well. The DOS backend adds nothing.
#pragma once
#include <stdint.h>

// What a program tells the layer about itself.
struct LinuxProgram {
    const char *name;          // --version prints the name and the version
    const char *version;
    char folder_separator;     // what ends a target folder argument for the parser
    // The DOS switches of --help, --list, --check and --quiet.
    const char *help_switch;
    const char *list_switch;
    const char *test_switch;
    const char *quiet_switch;
};

// Backend interface (linux_options_impl.h):
//   void take_linux_options(int &argc, char **&argv, const LinuxProgram &program);
//       --help, --list, --check and --quiet become the program's switches for
//       help, list, test and no progress; --target DIR (or --target=DIR) becomes the target folder argument (the
//       folder is made unless the run only lists or tests); --version prints the
//       version and ends the run; --noexec is kept for the command; what follows
//       "--" goes to the command, not to the parser (which still gets the "--").
//       Anything else is left for the DOS parser, in its order. More than 256
//       arguments before "--", or after it, are not taken at all:
//       too_many_arguments() then says so.
//   bool too_many_arguments();    the command line held more arguments than the
//                                 Linux programs take, which they refuse as their
//                                 parser refuses too many names
//   void print_linux_options();   the long options' help, after the program's own
//                                 help, when --help asked for it
//   const char *shown_target(const char *path, const char *folder);
//       a target path as a member's line shows it: with '/' throughout when the
//       target folder was given in that form
//   void keep_stored_command(char *words, uint8_t word_count);
//       the command the archive stores: word_count words, each ending in a zero,
//       which stay in place for the run
//   const char *command_to_run();  the stored command line with the arguments
//                                  after "--", exactly as run_command runs it, or
//                                  nullptr when there is none to run (or no memory
//                                  to show it in)
//   int run_command(const char *folder);
//       runs the command command_to_run gave in the folder (empty: the current one) without a shell and
//       returns its exit code (128 + the signal that ended it), or -1 when it
//       could not be started
#include "linux_options_impl.h"
