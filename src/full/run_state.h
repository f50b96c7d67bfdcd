// run_state.h -- the full self-extractor's run-wide state: exit codes and the error
// count, the banner, the message buffer, the member being written, the break flag.
#pragma once
#include <stdint.h>

namespace full {

constexpr char program_version[] = "2.60";
constexpr char build_date[] = "Nov 16 1997";
constexpr uint16_t message_buffer_size = 200;
constexpr uint16_t current_target_size = 512;

// How a run ends, as the caller of the program sees it.
enum ExitCode : uint16_t {
    exit_success = 0,           // no error, or the help text
    exit_stopped = 1,           // a name not stored, nothing processed, a "no" or Quit
    exit_failure = 2,           // any other fatal message
    exit_crc_error = 3,         // a header or a member failed its CRC-32
    exit_disk_full = 5,
    exit_cannot_open = 6,
    exit_bad_command_line = 7,
    exit_out_of_memory = 8,
    exit_not_an_archive = 9,
    exit_break = 11,            // Ctrl-Break
};

// What one run of KOVSFXV carries from start-up to exit. The program holds one, by
// name: the break handler and the exit clean-up, which no caller can hand it to,
// reach it too.
struct Run {
    uint16_t exit_code;    // the first reason set wins
    uint32_t error_count;  // non-fatal errors of the run (32 bits: never wraps)
    bool banner_shown;
    bool break_enabled = true;
    uint32_t start_clock;
    char *message_buffer;  // 200 bytes; formatting into it is always bounded

    // Settings of every archive file of the run.
    uint16_t archive_buffer_size;
    uint16_t envelope_buffer_size;  // the envelope check's, while it reads the file once
    uint32_t cluster_size;        // allocation unit of the target drive (-d)
    char envelope_signature[80];  // the text of a valid envelope (envelope_valid: crypt/envelope.h)

    char *current_target;  // 512 bytes: the member file being written, or empty
};
extern Run run;

// Sets exit_code unless an earlier reason set it.
void set_exit_code(uint16_t code);
// Ends the run at once with this code, whatever exit_code held (help, Quit,
// a declined question, Ctrl-Break).
[[noreturn]] void exit_run(uint16_t code);
void show_banner();
uint32_t read_clock();
// The buffers every run allocates at start-up: header_buffer, archive_path,
// message_buffer and current_target (both texts empty).
void allocate_run_buffers();

}  // namespace full
