// query.cpp -- questions, answers and line input.
#include "console/query.h"

#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "full/options.h"
#include "full/run_state.h"
#include "run/program.h"

namespace full {

namespace {

// Asks questions on the screen and reads the replies from standard input, be it the console or a
// redirected file. query_user prints its prompt, then loops over read_line until an upper-cased
// answer matches a known word. flush_keyboard drops keys typed too early, before or between those
// reads. Input that ends is fatal inside read_line, so callers get no error value to test.
constexpr uint16_t answer_size = 80;
constexpr uint16_t device_is_char = 0x80;
constexpr uint16_t device_console_input = 0x01;
constexpr uint16_t device_null = 0x04;
constexpr uint16_t device_raw = 0x20;

// The answer is a prefix of the word (at most as long, equal characters).
bool answer_means(const char *answer, const char *word)
{
    // Length 0 would match every word, so query_user tests for an empty answer first. "Y" and "YE"
    // match "YES"; "YESS" is too long.
    uint16_t length = (uint16_t)strlen(answer);
    return length <= strlen(word) && memcmp(answer, word, length) == 0;
}

}  // namespace

void flush_keyboard()
{
    // Only the console has keystrokes to discard; a redirected input holds answers.
    uint16_t info = handle_device_info(0);
    if ((info & (device_is_char | device_console_input)) != (device_is_char | device_console_input))
        return;
    while (key_waiting())
        read_key_no_echo();
}

uint16_t read_line(char *buffer, uint16_t size)
{
    // Buffered output must go out first, or the user would wait at a prompt not yet visible.
    if (standard_output != nullptr)
        stream_flush(standard_output);
    uint16_t info = handle_device_info(0);
    // The NUL device never ends its input nor gives a line: as the end of a file.
    if ((info & (device_is_char | device_null)) == (device_is_char | device_null))
        fatal_error(Fatal::failure, "Can't read file or unexpected end of file");
    if ((info & (device_is_char | device_raw)) == (device_is_char | device_raw)) {
        // The cap comes before the cast: a size of 256 would otherwise become 0 in 8 bits.
        uint16_t length = console_read_line(buffer, (uint8_t)(size < 127 ? size : 127));
        print_char('\n');
        return length;
    }
    uint16_t length = 0;
    for (;;) {
        int c = standard_input != nullptr ? stream_get(standard_input) : -1;
        if (c < 0)
            fatal_error(Fatal::failure, "Can't read file or unexpected end of file");
        if (c == '\n')
            break;
        // An overlong line is still read up to its newline and the excess dropped, so its tail
        // can't pass for the next answer. With size 80, 79 characters are kept, leaving room for
        // the zero.
        if (length + 1u < size)
            buffer[length++] = (char)c;
    }
    buffer[length] = '\0';
    return length;
}

bool query_user(bool allow_global, const char *prompt)
{
    if (prompt != nullptr)
        print_text(prompt);
    for (;;) {
        if (options.yes_erase_typeahead)
            flush_keyboard();
        char line[answer_size];
        read_line(line, sizeof line);
        char *answer = line;
        while (*answer == ' ')
            ++answer;
        if (*answer != '\0') {
            upcase_string(answer);
            if (answer_means(answer, "?")) {
                print_text(allow_global ? "Yes, No, Quit, Always, Skip, Global, Command? " : "Yes, No, or Quit? ");
                continue;
            }
            if (answer_means(answer, "NO"))
                return false;
            if (answer_means(answer, "YES"))
                return true;
            if (answer_means(answer, "QUIT"))
                exit_run(exit_stopped);
            if (allow_global && answer_means(answer, "GLOBAL")) {
                options.assume_yes = 1;
                return true;
            }
        }
        // Blank and unknown answers arrive here. Waiting keys are discarded so that they don't
        // answer the repeated question; redirected input simply supplies its next line.
        flush_keyboard();
        print_char('\a');
        print_text("Yes, No, or Quit? ");
    }
}

}  // namespace full
