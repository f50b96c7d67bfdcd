// compact_driver.cpp -- the run of KOVSFX: start-up, the command line, and the one
// archive behind its image.
#include "archive/archive_search.h"
#include "archive/builtin_command_line.h"
#include "archive/current_header.h"
#include "archive/header_record.h"
#include "archive/stamp.h"
#include "compact/compact_console.h"
#include "compact/compact_extract.h"
#include "compact/compact_links.h"
#include "dos/linux_options.h"
#include "compact/compact_options.h"
#include "compact/compact_reader.h"
#include "compact/compact_run.h"
#include "crypt/envelope.h"
#include "decode/crc32.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/platform.h"
#include "dos/ratio.h"
#include "dos/pause.h"
#include "dos/text.h"
#include "run/memory.h"
#include "run/program.h"

namespace compact {

namespace {

// Runs the self-extractor from start-up to its exit code. compact_main sets up the buffers, takes
// the arguments and hands over to process_compact_archive, which opens the archive, reads its main
// header, settles options and command, and walks the members. The options must be complete before
// choose_command and store_patterns run, because a command line kept in the archive comment can
// still add some when the user typed none. Fatal conditions end the run at once, while counted
// errors turn into a failure at the end.
constexpr uint16_t archive_buffer_size = 8192;
constexpr uint16_t directory_answer_size = 510;  // 509 characters and a backslash fit 512 bytes
constexpr uint16_t damaged_pause_seconds = 5;
char all_members[] = "*.*";

void choose_command()
{
    run.command = 'E';
    run.with_paths = true;
    run.verbose = false;
    if (switch_set(cmd_list)) {
        run.command = 'L';
    } else if (switch_set(cmd_verbose_list)) {
        run.command = 'L';
        run.verbose = true;
    } else if (switch_set(cmd_test)) {
        run.command = 'T';
    } else if (switch_set(cmd_extract)) {
        run.with_paths = false;
    }
}

void store_patterns()
{
    if (run.file_arg_count == 0)
        run.file_args[run.file_arg_count++] = all_members;
    if (!names_keep_case)
        upcase_string(run.target_directory);
    char pattern[compact_path_size];
    for (uint8_t i = 0; i < run.file_arg_count; ++i) {
        text_copy(pattern, run.file_args[i], sizeof pattern);
        upcase_string(pattern);
        add_pattern(pattern);
    }
}

// -b: confirm the directory given, or ask for one.
void ask_install_directory()
{
    if (run.target_directory[0] != '\0') {
        print("\nOK to install to directory %?s ? ", run.target_directory);
        if (ask_yes_no_quit())
            return;
    }
    print_text("\nEnter the install directory (blank = current): ");
    read_console_line(run.target_directory, directory_answer_size);
    text_trim_blanks(run.target_directory);
    uint16_t length = (uint16_t)strlen(run.target_directory);
    if (length == 0)
        return;
    if (run.target_directory[length - 1] != '\\')
        text_append(run.target_directory, "\\", compact_path_size);
    upcase_string(run.target_directory);
}

void process_members()
{
    while (read_next_header(false)) {
        poll_break();
        bool matches = match_member() != 0;
        if (run.command == 'L') {
            if (matches) {
                compact_list_member();
                ++run.files_processed;
            }
            skip_member_data();
        } else if (!matches) {
            skip_member_data();
        } else if (run.command == 'E' ? compact_extract_member() : compact_test_member()) {
            ++run.files_processed;
        }
    }
}

void print_totals()
{
    if (run.command == 'L' && run.files_processed > 0) {
        uint16_t ratio = ratio_permille(run.total_compressed, run.total_original);
        print_text("------------ ---------- ---------- -----\n");
        print(" %5lu files %10ld %10ld %u.%03u\n", run.files_processed, run.total_original, run.total_compressed, ratio / 1000u,
              ratio % 1000u);
    } else {
        print(" %5lu file(s)\n", run.files_processed);
    }
}

// The display program's first and last reports of the run.
void report_run_edge(char edge)
{
    if (!switch_set(display_program))
        return;
    run.command = edge;
    if (edge == '+') {
        text_copy(name_buffer, "+", name_size);
        run.progress_total = 0;
        header.compressed_size = 0;
    }
    report_progress(0);
}

void process_compact_archive()
{
    report_run_edge('+');
    archive_file = open_stream(archive_path, "rb");
    if (archive_file == nullptr)
        fatal_error(Fatal::cannot_open, "Can't open %s", archive_path);
    if (!stream_set_buffer(archive_file, archive_buffer_size))
        fatal_error(Fatal::out_of_memory, "Out of memory");
    scan_for_archive();
    if (!read_next_header(true))
        fatal_error(Fatal::failure, "Bad archive header");
    uint16_t comment_start = 0;
    if (!run.args_given)
        comment_start = apply_builtin_command_line(comment_buffer, process_argument);
    if (switch_set(quiet) && !switch_set(assume_yes))
        compact_options.flag[quiet] = 0;
    if (switch_set(quiet))
        reopen_standard_output("NUL");
    show_banner();
    print("Processing archive: %s\n", archive_path);
    run.banner_shown = true;
    char date[stamp_text_size];
    format_stamp(header.stamp, date);
    print("Archive date      : %s\n", date);
    print_filtered(far_offset(comment_buffer, comment_start), !switch_set(show_raw_comments));
    choose_command();
    if (switch_set(ungarble) && run.password == nullptr)
        fatal_error(Fatal::bad_command_line, "Password missing");
    store_patterns();
    if (run.command == 'E' && !switch_set(assume_yes) && !switch_set(skip_extract_prompt)) {
        print_text("Continue extraction? ");
        if (!ask_yes_no_quit())
            exit_run(1);
    }
    if (switch_set(prompt_for_directory))
        ask_install_directory();
    if (run.secured && !switch_set(skip_security) && verify_envelope(archive_file, run.envelope_position, run.envelope_signature) != 0) {
        pause_seconds(damaged_pause_seconds);
        fatal_error(Fatal::failure, "\n*** Damaged KOV-SECURED archive!");
    }
    process_members();
    make_links();
    print_totals();
    close_stream(archive_file);
    archive_file = nullptr;
    if (envelope_valid)
        print("\n*** Valid KOV-SECURITY envelope signature:\n*** %s\n", run.envelope_signature);
    report_run_edge('-');
}

// The buffers of the run, each once.
void allocate_buffers()
{
    header_buffer = static_cast<uint8_t *>(alloc_near(header_buffer_size));
    archive_path = static_cast<char *>(alloc_near(archive_path_size));
    run.current_target = static_cast<char *>(alloc_near(compact_path_size));
    comment_buffer = alloc_far(comment_size);
    archive_path[0] = '\0';
    run.current_target[0] = '\0';
    far_put8(comment_buffer, 0, 0);
}

// Linux: the archive's command, after an extraction that ended well; its exit
// code is the run's.
void run_stored_command()
{
    const char *line = command_to_run();
    if (line == nullptr)
        return;
    print("Running %?s\n", line);
    int code = run_command(run.target_directory);
    if (code < 0)
        fatal_error(Fatal::cannot_open, "Can't run %?s", line);
    exit_process((uint16_t)code);
}

}  // namespace

// What the Linux self-extractor's long options stand for.
const LinuxProgram linux_program = {"KOVSFX", compact_version, '\\', "-?", "-l", "-t", "-i"};

uint16_t compact_main(int argc, char **argv)
{
    build_crc32_table();
    allocate_buffers();
    find_own_executable();
    run.program_name = text_name_part(archive_path);
    register_exit_handler(discard_partial_output);
    install_break_routine(on_break);
    if (too_many_arguments())
        fatal_error(Fatal::bad_command_line, "Too many arguments");
    for (int i = 1; i < argc; ++i)
        process_argument(argv[i]);
    run.args_given = argc > 1;
    if (help_wanted()) {
        show_banner();
        print_help();
        print_linux_options();
        return 0;
    }
    process_compact_archive();
    if (run.error_count != 0)
        fatal_error(Fatal::failure, "Found %5lu error(s)!", run.error_count);
    if (!switch_set(cmd_list) && !switch_set(cmd_verbose_list) && !switch_set(cmd_test))
        run_stored_command();
    return 0;
}

}  // namespace compact

// The seam's entry, in the global namespace: the backend's start-up calls it.
void program_main(int argc, char **argv)
{
    take_linux_options(argc, argv, compact::linux_program);
    exit_process(compact::compact_main(argc, argv));
}
