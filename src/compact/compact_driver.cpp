// compact_driver.cpp -- the run of KOVSFX: start-up, the command line, and the one
// archive behind its image.
#include "archive/archive_search.h"
#include "archive/builtin_command_line.h"
#include "archive/current_header.h"
#include "archive/header_record.h"
#include "archive/stamp.h"
#include "compact/compact_console.h"
#include "compact/compact_extract.h"
#include "compact/compact_options.h"
#include "compact/compact_reader.h"
#include "compact/compact_run.h"
#include "crypt/envelope.h"
#include "decode/crc32.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "extract/list_fields.h"
#include "run/memory.h"
#include "run/program.h"

namespace compact {

namespace {

constexpr uint16_t archive_buffer_size = 8192;
constexpr uint16_t directory_answer_size = 510;  // 509 characters and a backslash fit 512 bytes
constexpr uint16_t damaged_pause_seconds = 5;
char all_members[] = "*.*";

void choose_command()
{
    command = 'E';
    with_paths = true;
    verbose = false;
    if (switch_set(cmd_list)) {
        command = 'L';
    } else if (switch_set(cmd_verbose_list)) {
        command = 'L';
        verbose = true;
    } else if (switch_set(cmd_test)) {
        command = 'T';
    } else if (switch_set(cmd_extract)) {
        with_paths = false;
    }
}

void store_patterns()
{
    if (file_arg_count == 0)
        file_args[file_arg_count++] = all_members;
    upcase_string(target_directory);
    char pattern[compact_path_size];
    for (uint8_t i = 0; i < file_arg_count; ++i) {
        text_copy(pattern, file_args[i], sizeof pattern);
        upcase_string(pattern);
        add_pattern(pattern);
    }
}

// -b: confirm the directory given, or ask for one.
void ask_install_directory()
{
    if (target_directory[0] != '\0') {
        print("\nOK to install to directory %?s ? ", target_directory);
        if (ask_yes_no_quit())
            return;
    }
    print_text("\nEnter the install directory (blank = current): ");
    read_console_line(target_directory, directory_answer_size);
    text_trim_blanks(target_directory);
    uint16_t length = (uint16_t)strlen(target_directory);
    if (length == 0)
        return;
    if (target_directory[length - 1] != '\\')
        text_append(target_directory, "\\", compact_path_size);
    upcase_string(target_directory);
}

void process_members()
{
    while (read_next_header(false) == 1) {
        poll_break();
        bool matches = match_member() != 0;
        if (command == 'L') {
            if (matches) {
                compact_list_member();
                ++files_processed;
            }
            skip_member_data();
        } else if (!matches) {
            skip_member_data();
        } else if ((command == 'E' ? compact_extract_member() : compact_test_member()) == 1) {
            ++files_processed;
        }
    }
}

void print_totals()
{
    if (command == 'L' && files_processed > 0) {
        uint16_t ratio = ratio_permille(total_compressed, total_original);
        print_text("------------ ---------- ---------- -----\n");
        print(" %5d files %10ld %10ld %u.%03u\n", files_processed, total_original, total_compressed, ratio / 1000u,
              ratio % 1000u);
    } else {
        print(" %5d file(s)\n", files_processed);
    }
}

// The display program's first and last reports of the run.
void report_run_edge(char edge)
{
    if (!switch_set(display_program))
        return;
    command = edge;
    if (edge == '+') {
        text_copy(name_buffer, "+", name_size);
        progress_total = 0;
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
    if (read_next_header(true) == 0)
        fatal_error(Fatal::failure, "Bad archive header");
    uint16_t comment_start = 0;
    if (!args_given)
        comment_start = apply_builtin_command_line(comment_buffer, process_argument);
    if (switch_set(quiet) && !switch_set(assume_yes))
        compact_options.flag[quiet] = 0;
    if (switch_set(quiet))
        reopen_standard_output("NUL");
    show_banner();
    print("Processing archive: %s\n", archive_path);
    banner_shown = true;
    char date[stamp_text_size];
    format_stamp(header.stamp, date);
    print("Archive date      : %s\n", date);
    print_filtered(far_offset(comment_buffer, comment_start), !switch_set(show_raw_comments));
    choose_command();
    if (switch_set(ungarble) && password[0] == '\0')
        fatal_error(Fatal::bad_command_line, "Password missing");
    store_patterns();
    if (command == 'E' && !switch_set(assume_yes) && !switch_set(skip_extract_prompt)) {
        print_text("Continue extraction? ");
        if (!ask_yes_no_quit())
            exit_run(1);
    }
    if (switch_set(prompt_for_directory))
        ask_install_directory();
    if (secured && !switch_set(skip_security) && verify_envelope(archive_file, envelope_position, envelope_signature) != 0) {
        pause_seconds(damaged_pause_seconds);
        fatal_error(Fatal::failure, "\n*** Damaged KOV-SECURED archive!");
    }
    process_members();
    print_totals();
    close_stream(archive_file);
    archive_file = nullptr;
    if (envelope_valid)
        print("\n*** Valid KOV-SECURITY envelope signature:\n*** %s\n", envelope_signature);
    report_run_edge('-');
}

// The buffers of the run, each once.
void allocate_buffers()
{
    header_buffer = static_cast<uint8_t *>(alloc_near(header_buffer_size));
    archive_path = static_cast<char *>(alloc_near(archive_path_size));
    current_target = static_cast<char *>(alloc_near(compact_path_size));
    comment_buffer = alloc_far(comment_size);
    archive_path[0] = '\0';
    current_target[0] = '\0';
    far_put8(comment_buffer, 0, 0);
}

}  // namespace

uint16_t compact_main(int argc, char **argv)
{
    build_crc32_table();
    allocate_buffers();
    find_own_executable();
    program_name = text_name_part(archive_path);
    register_exit_handler(discard_partial_output);
    install_break_routine(on_break);
    for (int i = 1; i < argc; ++i)
        process_argument(argv[i]);
    args_given = argc > 1;
    if (help_wanted()) {
        show_banner();
        print_help();
        return 0;
    }
    process_compact_archive();
    if (error_count != 0)
        fatal_error(Fatal::failure, "Found %5d error(s)!", error_count);
    return 0;
}

}  // namespace compact

// The seam's entry, in the global namespace: the backend's start-up calls it.
void program_main(int argc, char **argv) { exit_process(compact::compact_main(argc, argv)); }
