// compact_run.h -- KOVSFX's run-wide state, its banner and the ends of a run.
#pragma once
#include <stdint.h>

#include "compact/compact_options.h"
#include "dos/stream.h"

namespace compact {

constexpr char compact_version[] = "2.50a";

// What one run of KOVSFX carries besides its switches. The program holds one, by
// name: passing it to every routine would cost code bytes that KOVSFX has not got.
// All of it starts as zero.
struct CompactRun {
    // The command line's other parts.
    char target_directory[compact_path_size];  // where extracted files go; empty: here
    const char *password;                       // the garble password; none until g gives one
    const char *file_args[max_file_args];
    uint8_t file_arg_count;
    bool args_given;      // the command line held an argument
    char switch_prefix;   // 0 until the first switch fixes '-' or '/'
    bool switches_ended;  // after "--" or "//" no argument is a switch

    // The archive and its members.
    const char *program_name;  // archive_path after its last '\'
    bool banner_shown;
    bool secured;  // the main header has a security envelope
    uint32_t envelope_position;
    char envelope_signature[80];
    // 'E' extract, 'L' list, 'T' test; '+' before the archive is read and '-' after
    // it, for the display program.
    char command;
    bool with_paths;  // extracted files keep their stored paths
    bool verbose;     // the verbose list
    const char *patterns[max_file_args];  // distinct, upper-case
    uint8_t pattern_count;
    // 32-bit: an archive below 2 GB holds fewer members than they count, so neither
    // ever shows less than the truth.
    uint32_t error_count;      // members that failed
    uint32_t files_processed;  // members extracted, tested or listed
    int32_t total_original;    // of the members listed
    int32_t total_compressed;

    // The member in work.
    const char *name_part;   // name_buffer from the stored entry_name_position on
    int32_t progress_total;  // its original size
    char *current_target;    // the member file being written, or empty
    Stream *output_file;     // its stream, or none
};
extern CompactRun run;

// Counts a failed member.
void count_error();
void show_banner();
// Ends the run at once with this exit code (0 or 1), through the exit handler.
[[noreturn]] void exit_run(uint16_t code);
// The Ctrl-Break routine: "\nBreak signaled!\n" and exit code 1.
void on_break();
// The exit handler: a member file left half-written by an interrupted run goes.
void discard_partial_output();

}  // namespace compact
