// program.h -- the calls the core makes upward. Every program that stands on the
// core (KOVSFXV, KOVSFX, kovpack, the test and fuzz harnesses) defines them, each
// in one place; the core calls nothing else of a program.
#pragma once
#include <stdint.h>

// What ended a run through fatal_error. The full self-extractor gives each kind its
// exit code; the compact one ends every fatal run with 1.
enum class Fatal : uint8_t {
    failure,           // any fatal message not listed below
    header_crc,        // a header record failed its check value
    disk_full,         // an output could not be written
    cannot_open,       // a file that must open did not
    bad_command_line,  // switches or arguments that cannot be taken
    out_of_memory,     // the near or the far heap is exhausted
    not_an_archive,    // no archive where one must be
};

// Prints the message (a format and its values) the program's way and ends the run.
[[noreturn]] void fatal_error(Fatal kind, const char *format, ...);

// The program's entry, called by the backend's start-up once the standard streams
// and the heaps exist.
void program_main(int argc, char **argv);
