// driver.cpp -- the run of KOVSFXV from start-up to exit.
#include "full/driver.h"

#include <stdarg.h>

#include "archive/archive_search.h"
#include "archive/current_header.h"
#include "archive/volume_state.h"
#include "archive/volumes.h"
#include "console/break_handling.h"
#include "console/critical_error.h"
#include "decode/crc32.h"
#include "decode/member_decoder.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "extract/extract_member.h"
#include "extract/link_member.h"
#include "dos/linux_options.h"
#include "full/options.h"
#include "full/run_state.h"

namespace full {

namespace {

// The exit code of each kind of fatal message, in the order of Fatal.
const uint16_t fatal_exit_codes[] = {
    exit_failure,           // failure
    exit_crc_error,         // header_crc
    exit_disk_full,         // disk_full
    exit_cannot_open,       // cannot_open
    exit_bad_command_line,  // bad_command_line
    exit_out_of_memory,     // out_of_memory
    exit_not_an_archive,    // not_an_archive
};
// The check names the last kind, so a kind added after not_an_archive needs both a table row and a
// new name here.
static_assert(sizeof fatal_exit_codes / sizeof fatal_exit_codes[0] == (size_t)Fatal::not_an_archive + 1);

// Names given on the command line that no pattern slot took ("..." is a filler).
void report_unstored_names()
{
    for (uint8_t i = 0; i < options.name_arg_count; ++i) {
        if (options.name_stored[i] || strcmp(options.name_args[i], "...") == 0)
            continue;
        print("Can't find %s\n", options.name_args[i]);
        set_exit_code(exit_stopped);
        ++run.error_count;
    }
}

// Linux: the archive's command, after an extraction that ended well; its exit
// code is the run's.
void run_stored_command()
{
    const char *line = command_to_run();
    if (line == nullptr || run.exit_code != exit_success)
        return;
    print("Running %?s\n", line);
    int code = run_command(options.target_directory);
    if (code < 0)
        fatal_error(Fatal::cannot_open, "Can't run %?s", line);
    exit_process((uint16_t)code);
}

}  // namespace

// What the Linux self-extractor's long options stand for.
const LinuxProgram linux_program = {"KOVSFXV", program_version, '/', "-?+", "-l+", "-t+", "-i+"};

uint16_t exit_code_of(Fatal kind) { return fatal_exit_codes[(uint8_t)kind]; }

void exit_cleanup()
{
    if (archive_file != nullptr) {
        close_stream(archive_file);
        archive_file = nullptr;
    }
    if (member_output.file != nullptr) {
        close_stream(member_output.file);
        member_output.file = nullptr;
    }
    if (!options.keep_partial && run.current_target != nullptr && run.current_target[0] != '\0')
        discard_partial_output(run.current_target);
    if (!options.keep_partial)
        discard_carried_member();
    stream_close_others();
    if (options.quiet)
        reopen_standard_output("CON");
    if (standard_output != nullptr) {
        stream_flush(standard_output);
        if (stream_has_failed(standard_output) && standard_error != nullptr)
            stream_put_text(standard_error, "Can't write file. Disk full?");
    }
    if (diagnostic_letter('t'))
        print("%6ld ticks\n", (int32_t)(read_clock() - run.start_clock));
}

void entry_point(int argc, char **argv)
{
    run.exit_code = 0;
    lfn_mode = false;
    run.start_clock = read_clock();
    probe_long_names();
    install_critical_error_handler();
    build_crc32_table();
    setup_name_store();
    allocate_run_buffers();
    set_defaults();
    if (!install_break_routine(on_break))
        fatal_error(Fatal::failure, "Signal failed");
    register_exit_handler(exit_cleanup);
    find_own_executable();
    if (too_many_arguments())
        fatal_error(Fatal::bad_command_line, "Arg table overflow");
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
        print_linux_options();
        exit_run(exit_success);
    }
    poll_break();
    process_volumes();
    make_links();
    report_unstored_names();
    if (run.error_count > 0)
        fatal_error(Fatal::failure, "Found %5ld error(s)!", (int32_t)run.error_count);
    if (options.command == 'X')
        run_stored_command();
    exit_process(run.exit_code);
}

}  // namespace full

// The seam: the core calls these two, in the global namespace.
void fatal_error(Fatal kind, const char *format, ...)
{
    if (full::options.quiet == 2)
        reopen_standard_output("CON");
    full::show_banner();
    va_list args;
    va_start(args, format);
    print_message_line(format, args);
    va_end(args);
    full::set_exit_code(full::exit_code_of(kind));
    exit_process(full::run.exit_code);
}

void program_main(int argc, char **argv)
{
    take_linux_options(argc, argv, full::linux_program);
    full::entry_point(argc, argv);
}
