// compact_run.cpp -- KOVSFX's run-wide state, its banner, its fatal path and its
// break and exit handlers. Every message goes to standard output, and every run
// that ends early ends with exit code 1.
#include "compact/compact_run.h"

#include <stdarg.h>

#include "archive/current_header.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/platform.h"
#include "run/program.h"

namespace compact {

CompactRun run;

void count_error() { ++run.error_count; }

void show_banner()
{
    print("KOVSFX %s - KOV Archive Self-Extractor. %s -? for help.\n"
          "Copyright (c) 1991-1997 KOV Software. All rights reserved.\n\n",
          compact_version, run.program_name);
}

void exit_run(uint16_t code) { exit_process(code); }

void on_break()
{
    ignore_further_breaks();
    print_text("\nBreak signaled!\n");
    exit_run(1);
}

void discard_partial_output()
{
    if (run.output_file != nullptr) {
        close_stream(run.output_file);
        run.output_file = nullptr;
    }
    // Only a regular file goes: a device or a folder of that name stays.
    if (run.current_target != nullptr && run.current_target[0] != '\0')
        delete_file(run.current_target);
}

}  // namespace compact

// The seam's fatal path, in the global namespace: the core calls it too.
void fatal_error(Fatal, const char *format, ...)
{
    if (!compact::run.banner_shown) {
        compact::show_banner();
        print("Processing archive: %s\n", archive_path);
    }
    va_list args;
    va_start(args, format);
    print_message_line(format, args);
    va_end(args);
    compact::exit_run(1);
}
