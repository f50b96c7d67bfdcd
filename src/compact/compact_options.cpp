// compact_options.cpp -- KOVSFX's command line: switch groups, the target directory
// and the file arguments.
#include "compact/compact_options.h"

#include "compact/compact_run.h"
#include "dos/format.h"
#include "dos/text.h"
#include "run/program.h"

namespace compact {

// Sorts the command line into switches, a target directory and file arguments, leaving the results
// in compact_options and run. process_argument takes one argument at a time, and its answer
// depends on those before it: the first switch fixes the prefix, a doubled prefix ends the
// switches, and a directory is accepted only ahead of the file arguments.
CompactOptions compact_options;

namespace {

const char usage[] =
    "Usage: KOVSFX [-command] [-switch(s)] [directory\\] [file(s)]\n"
    "\n"
    "Commands:\n"
    "e: Extract files                   v: Verbosely list contents\n"
    "l: List contents                   x: eXtract files with pathname (default)\n"
    "t: Test contents\n"
    "\n"
    "Switches:\n"
    "a: show ANSI comments              m: Make directories\n"
    "b: prompt for directory            n: only New files\n"
    "c: skip time stamp Check           o: Overwrite files\n"
    "d: display program option          p: match with Pathname\n"
    "f: Freshen existing files          s: skip Security check\n"
    "g: unGarble with password          u: Update files\n"
    "i: no progress Indicator           w: skip extract prompt\n"
    "k: long extract messages           y: assume Yes on queries\n"
    "\n"
    "This self-extracting module is part of the KOV archiver. Questions about the\n"
    "self-extractor itself go to KOV Software. Please do not contact KOV Software\n"
    "about the application this archive installs: its own publisher supports it.\n";

// The first argument starting with - or / fixes the prefix: after -x, /y is a file argument.
bool is_switch(const char *argument)
{
    if (run.switches_ended)
        return false;
    if (run.switch_prefix == 0 && (argument[0] == '-' || argument[0] == '/')) {
        run.switch_prefix = argument[0];
        return true;
    }
    return run.switch_prefix != 0 && argument[0] == run.switch_prefix;
}

}  // namespace

void print_help() { print_text(usage); }

void process_argument(char *argument)
{
    if (argument[0] == '\0')
        return;  // an empty argument names nothing
    if (is_switch(argument)) {
        parse_switch_group(argument);
        return;
    }
    char last = argument[strlen(argument) - 1];
    if (run.file_arg_count == 0 && run.target_directory[0] == '\0' && (last == '\\' || last == ':')) {
        text_copy(run.target_directory, argument, compact_path_size);
        return;
    }
    if (run.file_arg_count >= max_file_args)
        fatal_error(Fatal::bad_command_line, "Too many arguments");
    run.file_args[run.file_arg_count++] = argument;
}

void parse_switch_group(char *argument)
{
    if (argument[1] != '\0' && argument[2] == '\0' && argument[0] == argument[1]) {
        run.switches_ended = true;
        return;
    }
    for (char *p = argument + 1; *p != '\0'; ++p) {
        char letter = upcase_ascii(*p);
        int index = text_find(compact_switch_letters, letter);
        if (index < 0) {
            show_banner();
            print("Bad switch or command: %c\n\n", letter);
            print_help();
            exit_run(1);
        }
        // The letter's position is its CompactSwitch value, so both lists must keep one order: X
        // is at 4, cmd_extract_paths.
        compact_options.flag[index] = 1;
        // The rest of a group after g is the password, y and the like included.
        if (index == ungarble && p[1] != '\0') {
            // Points into the argument, which must therefore stay alive and unchanged. From
            // -ygAbc, y and g are set and the password is Abc, its case kept; a bare g leaves the
            // password as it was.
            run.password = p + 1;
            return;
        }
    }
}

}  // namespace compact
