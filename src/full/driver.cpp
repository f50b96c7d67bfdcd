// driver.cpp -- the run of KOVSFXV from start-up to exit.
#include "full/driver.h"

#include <stdarg.h>

#include "archive/crc32.h"
#include "archive/header_reader.h"
#include "archive/volumes.h"
#include "console/break_handling.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "extract/extract_member.h"
#include "full/options.h"

uint16_t exit_code;
uint16_t error_count;
bool banner_shown;
bool break_enabled = true;
uint32_t start_clock;
char *message_buffer;
char *current_target;

namespace {

struct MessageCode {
    const char *format;
    uint16_t code;
};

// Fatal messages whose exit code is not 2.
const MessageCode message_codes[] = {
    {"Header CRC error!", 3},
    {"Can't write file. Disk full?", 5},
    {"Can't open %s", 6},
    {"Invalid switch: %s", 7},
    {"Arg table overflow", 7},
    {"Password option missing", 7},
    {"Missing filename argument for %s", 7},
    {"Out of memory", 8},
    {"Out of near memory", 8},
    {"%s is not an KOV archive", 9},
};

// The part of a path after its last separator.
const char *program_name_of(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// Names given on the command line that no pattern slot took ("..." is a filler).
void report_unstored_names()
{
    for (uint8_t i = 0; i < options.name_arg_count; ++i) {
        if (options.name_stored[i] || strcmp(options.name_args[i], "...") == 0)
            continue;
        print("Can't find %s\n", options.name_args[i]);
        set_exit_code(1);
        ++error_count;
    }
}

}  // namespace

uint16_t exit_code_for_message(const char *format)
{
    for (const MessageCode &entry : message_codes)
        if (strcmp(entry.format, format) == 0)
            return entry.code;
    return 2;
}

void set_exit_code(uint16_t code)
{
    if (exit_code == 0)
        exit_code = code;
}

void exit_run(uint16_t code)
{
    exit_code = code;
    exit_process(code);
}

void fatal_error(const char *format, ...)
{
    if (options.quiet == 2)
        reopen_standard_output("CON");
    show_banner();
    print_char('\n');
    va_list args;
    va_start(args, format);
    format_to_stream(standard_output, format, args);
    va_end(args);
    print_char('\n');
    set_exit_code(exit_code_for_message(format));
    exit_process(exit_code);
}

void show_banner()
{
    if (banner_shown)
        return;
    // The program name may be a long path: printed straight, never through message_buffer.
    print("KOVSFXV %s - KOV Archive Self-Extractor. %s -? for help.\n"
          "Copyright (c) 1991-1997 KOV Software. All rights reserved. %s\n",
          program_version, program_name_of(archive_path != nullptr ? archive_path : ""), build_date);
    print_char('\n');
    banner_shown = true;
}

void *alloc_near(uint16_t bytes)
{
    void *block = near_alloc(bytes);
    if (block == nullptr)
        fatal_error("Out of near memory");
    return block;
}

FarPtr alloc_far(uint32_t bytes)
{
    FarPtr block = far_alloc(bytes);
    if (far_is_null(block))
        fatal_error("Out of memory");
    return block;
}

uint32_t read_clock()
{
    TimeOfDay now = time_of_day();
    return ((uint32_t)now.hours * 3600u + now.minutes * 60u + now.seconds) * 100u + now.hundredths;
}

void exit_cleanup()
{
    if (archive_file != nullptr) {
        close_stream(archive_file);
        archive_file = nullptr;
    }
    if (output_file != nullptr) {
        close_stream(output_file);
        output_file = nullptr;
    }
    if (!options.keep_partial && current_target != nullptr && current_target[0] != '\0')
        discard_partial_output(current_target);
    stream_close_others();
    if (options.quiet)
        reopen_standard_output("CON");
    if (standard_output != nullptr) {
        stream_flush(standard_output);
        if (stream_has_failed(standard_output) && standard_error != nullptr)
            stream_put_text(standard_error, "Can't write file. Disk full?");
    }
    if (diagnostic_letter('t'))
        print("%6ld ticks\n", (int32_t)(read_clock() - start_clock));
}

void allocate_run_buffers()
{
    header_buffer = static_cast<uint8_t *>(alloc_near(max_basic_header_size));
    archive_path = static_cast<char *>(alloc_near(archive_path_size));
    archive_path[0] = '\0';
    message_buffer = static_cast<char *>(alloc_near(message_buffer_size));
    current_target = static_cast<char *>(alloc_near(current_target_size));
    current_target[0] = '\0';
}

void entry_point(int argc, char **argv)
{
    exit_code = 0;
    lfn_mode = false;
    start_clock = read_clock();
    probe_long_names();
    install_critical_error_handler();
    build_crc32_table();
    setup_name_store();
    allocate_run_buffers();
    set_defaults();
    if (!install_break_routine(on_break))
        fatal_error("Signal failed");
    register_exit_handler(exit_cleanup);
    find_own_executable();
    options.switches_ended = 0;
    options.switch_prefix = 0;
    for (int i = 1; i < argc; ++i)
        process_argument(argv[i]);
    if (options.quiet)
        reopen_standard_output("NUL");
    if (argc > 1)
        options.skip_preset_options = 1;
    if (options.help) {
        show_banner();
        print_usage();
        exit_run(0);
    }
    poll_break();
    process_volumes();
    report_unstored_names();
    if (error_count > 0)
        fatal_error("Found %5d error(s)!", error_count);
    exit_process(exit_code);
}

void program_main(int argc, char **argv) { entry_point(argc, argv); }
