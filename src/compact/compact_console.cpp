// compact_console.cpp -- KOVSFX's questions, comments, list lines and progress.
#include "compact/compact_console.h"

#include "archive/current_header.h"
#include "archive/stamp.h"
#include "compact/compact_options.h"
#include "compact/compact_reader.h"
#include "compact/compact_run.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/platform.h"
#include "dos/shown_text.h"
#include "dos/text.h"
#include "extract/list_fields.h"
#include "run/program.h"

namespace compact {

namespace {

constexpr uint16_t device_is_char = 0x80;
constexpr uint16_t device_null = 0x04;
constexpr uint16_t device_raw = 0x20;
constexpr uint16_t answer_size = 40;
const char display_program_name[] = "KOV$DISP.EXE";

// The host names this program knows; others show an empty name.
const char *const host_names[] = {"MS-DOS", "PRIMOS", "UNIX", "AMIGA", "MAC-OS"};

// The answer is a beginning of the word.
bool answer_means(const char *answer, uint16_t length, const char *word)
{
    // The length test comes first so that memcmp does not run past the word. "Y" and "YE" match
    // "YES", "YESS" does not. An empty answer would match any word, so ask_yes_no_quit rules out
    // length 0 beforehand.
    return length <= strlen(word) && memcmp(answer, word, length) == 0;
}

void run_display_program(int32_t done)
{
    if (strcmp(name_buffer, display_program_name) == 0)
        return;  // the display program itself is being written
    char total_text[12], done_text[12], left_text[12], command_text[2] = {run.command, '\0'};
    format_text(total_text, sizeof total_text, "%ld", run.progress_total);
    format_text(done_text, sizeof done_text, "%ld", done);
    format_text(left_text, sizeof left_text, "%ld", header.compressed_size);
    const char *arguments[] = {archive_path, name_buffer, total_text, done_text, left_text, command_text, nullptr};
    stream_flush_all();
    run_program(display_program_name, arguments);
}

}  // namespace

uint16_t read_console_line(char *buffer, uint16_t capacity)
{
    // What stands behind standard input (on DOS always handle 0).
    uint16_t info = handle_device_info(standard_input->handle);
    // The NUL device never ends its input nor gives a line: as the end of a file.
    if ((info & (device_is_char | device_null)) == (device_is_char | device_null))
        exit_run(1);
    if ((info & (device_is_char | device_raw)) == (device_is_char | device_raw))
        fatal_error(Fatal::failure, "Can't accept input in RAW mode.  Try /y switch.");
    stream_flush(standard_output);
    uint16_t length = 0;
    for (;;) {
        int c = stream_get(standard_input);
        if (c < 0) {
            if (length == 0)
                exit_run(1);  // nobody is left to answer
            break;
        }
        if (c == '\n')
            break;
        if (length + 1u < capacity)
            buffer[length++] = (char)c;
    }
    buffer[length] = '\0';
    return length;
}

bool ask_yes_no_quit()
{
    for (;;) {
        char line[answer_size];
        read_console_line(line, sizeof line);
        char *answer = line;
        while (*answer == ' ')
            ++answer;
        uint16_t length = (uint16_t)strlen(answer);
        if (length > 0) {
            upcase_string(answer);
            if (answer_means(answer, length, "NO"))
                return false;
            if (answer_means(answer, length, "YES"))
                return true;
            if (answer_means(answer, length, "QUIT"))
                exit_run(1);
        }
        print_text("Yes, No, or Quit? ");
    }
}

void print_filtered(FarPtr text, bool filter)
{
    show_text([text](uint16_t i) { return far_get8(text, i); }, print_char, true, filter);
}

void print_comment() { print_filtered(comment_buffer, !switch_set(show_raw_comments)); }

void compact_list_member()
{
    if (run.files_processed == 0) {
        print_text(run.verbose ? "Pathname/Comment\nRev Host OS  " : "Filename     ");
        print_text("  Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
                   "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n");
    }
    uint16_t ratio = ratio_permille(header.compressed_size, header.original_size);
    run.total_original = wrap_add(run.total_original, header.original_size);
    run.total_compressed = wrap_add(run.total_compressed, header.compressed_size);
    char type = header.file_type == type_binary ? 'B' : header.file_type == type_text ? 'T' : 'D';
    char attributes[5] = "";
    if (header.host_os == host_ms_dos)
        attribute_string(header.file_attributes, attributes);
    if (run.verbose) {
        print("%?-12s\n", name_buffer);
        print_comment();
        print("%2d  %-8s ", header.archiver_version,
              header.host_os < sizeof host_names / sizeof host_names[0] ? host_names[header.host_os] : "");
    } else {
        print(strlen(run.name_part) <= 12 ? "%?-12s " : "%?-12s\n             ", run.name_part);
    }
    char date[stamp_text_size];
    format_stamp(header.stamp, date);
    print("%10ld %10ld %u.%03u %s %08lX %4s %c%c%u%c\n", header.original_size, header.compressed_size, ratio / 1000u,
          ratio % 1000u, date + 2, header.file_crc, attributes, type, run.name_part > name_buffer ? '+' : ' ',
          (unsigned)header.method, header.garbled ? 'G' : ' ');
}

void report_progress(int32_t done)
{
    // Every report polls the keyboard, so that a Ctrl-Break acts during a long
    // member as DOS acts on it at console output.
    poll_break();
    if (switch_set(display_program)) {
        run_display_program(done);
        return;
    }
    if (!switch_set(no_progress))
        print("%4d%%\b\b\b\b\b", ratio_permille(done, run.progress_total) / 10);
}

}  // namespace compact
