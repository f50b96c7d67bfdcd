// compact_run.h -- KOVSFX's run-wide state, its banner and the ends of a run.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

namespace compact {

constexpr char compact_version[] = "2.50a";

extern const char *program_name;  // archive_path after its last '\'
extern bool banner_shown;
extern uint16_t error_count;      // members that failed; it stops at 65535
extern uint16_t files_processed;  // members extracted, tested or listed
extern int32_t total_original;    // of the members listed
extern int32_t total_compressed;
// 'E' extract, 'L' list, 'T' test; '+' before the archive is read and '-' after it,
// for the display program.
extern char command;
extern bool with_paths;  // extracted files keep their stored paths
extern bool verbose;     // the verbose list
extern char envelope_signature[80];
extern char *current_target;  // the member file being written, or empty
extern Stream *output_file;   // its stream, or none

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
