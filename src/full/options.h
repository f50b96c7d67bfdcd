// options.h -- the full self-extractor's option state, set from the command line or
// from the archive's built-in command line.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"

namespace full {

constexpr uint16_t target_directory_size = 512;
constexpr uint8_t max_name_args = 64;

struct Options {
    // One 16-bit field per switch (0 off).
    uint16_t skip_security;         // a: 0, 1 (-a, -a0), 2 (-a1)
    uint16_t prompt_for_directory;  // b
    uint16_t skip_time_check;       // c
    uint16_t check_disk_space;      // d
    uint32_t disk_reserve;          // d with a number
    uint16_t cmd_extract;           // e
    uint16_t freshen;               // f
    uint16_t ungarble;              // g
    char *password;                 // g with text
    uint16_t help;                  // h and ?
    uint16_t no_progress;           // i: 0 to 3
    uint16_t win95_archive;         // j
    uint16_t skip_preset_options;   // k
    uint16_t cmd_list;              // l
    uint16_t only_new;              // n
    uint16_t crypt_module_switch;   // o without a name (no effect)
    char *crypt_module_name;        // o with a name
    uint16_t match_pathname;        // p: 0, 1, 2
    uint16_t recover_mode;          // r: 0, 1 (-r, -r0), 2 (-r1), 3 (-r2 after -&s: keeps output only)
    uint16_t cmd_test;              // t
    uint16_t update;                // u
    uint16_t cmd_verbose_list;      // v
    uint16_t write_to;              // w
    char *write_to_name;            // w with a name
    uint16_t cmd_extract_paths;     // x
    uint16_t assume_yes;            // y
    uint16_t yes_switch;            // z without letters (no effect)
    uint16_t yes_append;            // z letter a
    uint16_t yes_create_dir;        // z letter c
    uint16_t yes_disk_space;        // z letter k
    uint16_t yes_extract;           // z letter m
    uint16_t yes_new_name;          // z letter n
    uint16_t yes_overwrite;         // z letter o
    uint16_t yes_erase_typeahead;   // z letter r
    uint16_t yes_next_volume;       // z letter v
    uint16_t start_volume_number;   // #
    uint16_t diagnostics;           // &
    char *diagnostic_letters;
    uint16_t quiet;                 // *: 0, 1 (-*, -*0), 2 (-*1)
    uint16_t volume_label;          // $
    char label_drive;               // $ with a drive letter, 0 for none
    uint16_t display_program;       // @
    char *display_program_name;

    // Derived by finish_options.
    char command;  // 'X', 'L' or 'T'
    uint16_t no_paths;
    uint16_t verbose;
    uint16_t keep_partial;

    char target_directory[target_directory_size];
    uint16_t list_files_enabled;
    char list_file_prefix;
    char switch_prefix;  // 0 until the first switch argument fixes it
    uint16_t switches_ended;
    char *name_args[max_name_args];
    uint8_t name_arg_count;
    uint8_t name_stored[max_name_args];
};

extern Options options;

// The name patterns that select members.
struct NameStore {
    uint16_t limit;
    uint16_t capacity;  // slots allocated so far
    uint16_t count;     // patterns stored
    FarPtr slots;       // capacity far pointers, each to one zero-terminated pattern
    FarPtr active;      // count + 1 bytes, all 1 once the patterns are stored
};

constexpr uint16_t name_store_limit = 16000;
constexpr uint16_t pattern_size = 512;

extern NameStore name_store;

void set_defaults();
void setup_name_store();
void process_argument(char *argument);
bool is_switch_argument(const char *argument);
void parse_switch_group(char *argument);
void parse_yes_letters(const char *letters, const char *argument);
void finish_options();
// The values finish_options requires of the switches (-w with a name, -g with a
// password); ends the run when one is missing. kovpack checks built-in lines with it.
void check_option_values();
// Stores a name pattern (upper-cased); false, with the reason printed, when it cannot be.
bool store_name(const char *pattern);
// Copies pattern number index (from 0) into a near buffer of pattern_size bytes.
void load_pattern(uint16_t index, char *pattern);
// The help text, printed after the banner.
void print_usage();
// True when the -& letters contain letter (as given: the letters are case-sensitive).
bool diagnostic_letter(char letter);

}  // namespace full
