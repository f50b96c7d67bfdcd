// compact_options.h -- KOVSFX's switches: one flag per letter, set by a switch and
// never cleared; commands are switch letters too.
#pragma once
#include <stdint.h>

namespace compact {

// The switch letters, in the order of CompactSwitch (matched without case).
constexpr char compact_switch_letters[] = "ELTVXABCDFGIKMNOPSUWYZ*?H";

enum CompactSwitch : uint8_t {
    cmd_extract,           // e: extract without stored paths
    cmd_list,              // l
    cmd_test,              // t
    cmd_verbose_list,      // v
    cmd_extract_paths,     // x: extract with stored paths (also the default)
    show_raw_comments,     // a: comments unfiltered, for a console driver's escape sequences
    prompt_for_directory,  // b
    skip_time_check,       // c: freshen and update ignore time stamps
    display_program,       // d: progress through KOV$DISP.EXE
    freshen,               // f
    ungarble,              // g, with the password after it
    no_progress,           // i
    long_messages,         // k: sizes, method, foreign-binary warning
    auto_directories,      // m: missing directories without asking
    only_new,              // n
    overwrite,             // o: existing files without asking
    match_pathname,        // p: a pattern without a path matches members without one
    skip_security,         // s
    update,                // u
    skip_extract_prompt,   // w: no "Continue extraction? "
    assume_yes,            // y
    reserved_z,            // z: accepted, no effect
    quiet,                 // *: output to the null device, with y only
    help_question,         // ?
    help_h,                // h
    compact_switch_count
};
static_assert(sizeof compact_switch_letters - 1 == compact_switch_count);

struct CompactOptions {
    uint16_t flag[compact_switch_count];  // 0, or 1 once the switch was given
};
extern CompactOptions compact_options;

inline bool switch_set(CompactSwitch s) { return compact_options.flag[s] != 0; }
inline bool help_wanted() { return switch_set(help_question) || switch_set(help_h); }

constexpr uint8_t max_file_args = 64;
constexpr uint16_t compact_path_size = 512;

// The target directory, the password and the file arguments go to the run
// (compact_run.h).
// Classifies one argument: a switch group, the target directory or a file argument.
void process_argument(char *argument);
// Applies one switch argument (it still begins with its prefix).
void parse_switch_group(char *argument);
// The usage text after the banner.
void print_help();

}  // namespace compact
