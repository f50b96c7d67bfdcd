// driver.h -- the run of the program: its run-wide state, fatal errors and exit
// codes, the banner, memory that ends the run when exhausted, and the exit clean-up.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"

constexpr char program_version[] = "2.60";
constexpr char build_date[] = "Nov 16 1997";
constexpr uint16_t message_buffer_size = 200;
constexpr uint16_t current_target_size = 512;

extern uint16_t exit_code;    // the first reason set wins
extern uint16_t error_count;  // non-fatal errors of the run
extern bool banner_shown;
extern bool break_enabled;
extern uint32_t start_clock;
extern char *message_buffer;  // 200 bytes; formatting into it is always bounded
extern char *current_target;  // 512 bytes: the member file being written, or empty

// Prints the message (a format and its values) between line feeds and ends the run
// with the exit code that belongs to the message.
[[noreturn]] void fatal_error(const char *format, ...);
uint16_t exit_code_for_message(const char *format);
// Sets exit_code unless an earlier reason set it.
void set_exit_code(uint16_t code);
// Ends the run at once with this code, whatever exit_code held (help, Quit,
// a declined question, Ctrl-Break).
[[noreturn]] void exit_run(uint16_t code);
void show_banner();
void *alloc_near(uint16_t bytes);
FarPtr alloc_far(uint32_t bytes);
void exit_cleanup();
// The buffers every run allocates at start-up: header_buffer, archive_path,
// message_buffer and current_target (both texts empty).
void allocate_run_buffers();
uint32_t read_clock();

void entry_point(int argc, char **argv);
