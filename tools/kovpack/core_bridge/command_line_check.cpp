// command_line_check.cpp -- KOVSFXV's own option parser runs the line as the stub
// would when started without arguments; the fatal error it raises (thrown here,
// core_seam.cpp) is the reason. KOVSFX's parser ends the process itself on a bad
// switch, so its grammar is followed here over its own table of letters.
#include "command_line_check.h"

#include <cstring>
#include <stdexcept>

#include "archive/builtin_command_line.h"
#include "compact/compact_options.h"
#include "core_reader.h"
#include "dos/heap.h"
#include "dos/text.h"
#include "full/options.h"

namespace kov {

namespace {

// The comment as the stub reads it: "))", the line, then a line feed.
FarPtr comment_of(const std::string &arguments)
{
    // check_command_line refuses lines over 80 characters first, so this is at most 2 + 80 + 1
    // bytes, 84 with the terminating zero, and the 16-bit count below cannot overflow.
    std::string comment = "))" + arguments + "\n";
    FarPtr far = far_alloc(uint32_t(comment.size() + 1));
    far_copy_in(far, comment.c_str(), uint16_t(comment.size() + 1));
    return far;
}

// Works on the process-wide full::options, so the defaults are set anew before each line and the
// values are checked only once the whole line has been applied. A refusal is caught here rather
// than passed on, so that the far block is released on that path too.
CommandLineVerdict check_full(const std::string &arguments)
{
    CommandLineVerdict verdict;
    FarPtr comment = comment_of(arguments);
    try {
        full::set_defaults();
        apply_builtin_command_line(comment, full::process_argument);
        full::check_option_values();
    } catch (const std::runtime_error &refusal) {
        verdict.problem = refusal.what();
    }
    far_release(comment);
    if (!verdict.problem.empty())
        return verdict;
    for (uint8_t i = 0; i < full::options.name_arg_count; ++i)
        if (full::options.list_files_enabled && full::options.name_args[i][0] == full::options.list_file_prefix &&
            full::options.name_args[i][1] == '\0')
            verdict.problem = std::string("Missing filename argument for ") + full::options.name_args[i];
    if (verdict.problem.empty() && full::options.help)
        verdict.warning = "the built-in line asks for help: the self-extractor shows it and extracts nothing";
    return verdict;
}

// KOVSFX: a prefix fixed by the first switch, "--" or "//" ending the switches,
// letters from its table, the rest of a group after g taken as the password.
struct CompactState {
    // Zero until the first switch is seen. In "-x /y" the prefix becomes '-', so "/y" is then
    // taken as a file argument.
    char prefix = 0;
    bool switches_ended = false;
    unsigned file_arguments = 0;
    bool ungarble = false;
    bool password = false;
    bool help = false;
    bool target_directory = false;
    std::string problem;
};

// The parser's callback receives nothing but the argument, so the state reaches it through this
// pointer. It is set only while check_compact applies a line.
CompactState *compact_state;

void take_compact_argument(char *argument)
{
    CompactState &state = *compact_state;
    // Once a problem is recorded the remaining arguments are ignored, so the first one is what
    // gets reported. The empty argument is dropped here, which also keeps length - 1 below from
    // wrapping.
    if (argument[0] == '\0' || !state.problem.empty())
        return;
    bool is_switch = !state.switches_ended &&
                     (state.prefix == 0 ? (argument[0] == '-' || argument[0] == '/') : argument[0] == state.prefix);
    if (is_switch) {
        if (state.prefix == 0)
            state.prefix = argument[0];
        // The argument must be the prefix twice and nothing more: "--" ends the switches, while
        // "--x" goes on to the letter lookup.
        if (argument[1] != '\0' && argument[2] == '\0' && argument[0] == argument[1]) {
            state.switches_ended = true;
            return;
        }
        for (const char *p = argument + 1; *p != '\0'; ++p) {
            char letter = upcase_ascii(*p);
            int index = text_find(compact::compact_switch_letters, letter);
            if (index < 0) {
                state.problem = std::string("Bad switch or command: ") + letter;
                return;
            }
            if (index == compact::help_question || index == compact::help_h)
                state.help = true;
            if (index == compact::ungarble) {
                state.ungarble = true;
                // In "-gsecret" the text after g is the password, so its letters must not be
                // looked up as switches. A bare "-g" leaves password unset, which check_compact
                // reports after the whole line is read.
                if (p[1] != '\0') {
                    state.password = true;
                    return;
                }
            }
        }
        return;
    }
    size_t length = std::strlen(argument);
    char last = argument[length - 1];
    if (state.file_arguments == 0 && !state.target_directory && (last == '\\' || last == ':')) {
        state.target_directory = true;
        return;
    }
    if (++state.file_arguments > compact::max_file_args)
        state.problem = "Too many arguments";
}

CommandLineVerdict check_compact(const std::string &arguments)
{
    CompactState state;
    compact_state = &state;
    FarPtr comment = comment_of(arguments);
    apply_builtin_command_line(comment, take_compact_argument);
    far_release(comment);
    compact_state = nullptr;
    CommandLineVerdict verdict;
    verdict.problem = state.problem;
    // Judged after the last argument, because a later group may still supply the password: "-g
    // -gsecret" passes.
    if (verdict.problem.empty() && state.ungarble && !state.password)
        verdict.problem = "Password missing";
    if (verdict.problem.empty() && state.help)
        verdict.warning = "? and h have no effect in a built-in line of the compact self-extractor";
    return verdict;
}

}  // namespace

CommandLineVerdict check_command_line(const std::string &arguments, StubFamily family)
{
    CommandLineVerdict verdict;
    if (arguments.size() > builtin_line_limit) {
        verdict.problem = "the line holds " + std::to_string(arguments.size()) + " characters; at most " +
                          std::to_string(builtin_line_limit) + " fit";
        return verdict;
    }
    if (arguments.find_first_of("\r\n", 0) != std::string::npos) {
        verdict.problem = "the line holds a line end";
        return verdict;
    }
    // The core's runtime must be running before comment_of allocates far memory.
    start_core();
    // An unknown stub goes through both parsers, the full one first, and a problem there ends the
    // check. The prefix added to the message tells the user which of the two refused the line.
    if (family != StubFamily::compact) {
        verdict = check_full(arguments);
        if (!verdict.problem.empty()) {
            if (family == StubFamily::unknown)
                verdict.problem = "KOVSFXV: " + verdict.problem;
            return verdict;
        }
    }
    if (family != StubFamily::full) {
        CommandLineVerdict compact = check_compact(arguments);
        if (!compact.problem.empty() && family == StubFamily::unknown)
            compact.problem = "KOVSFX: " + compact.problem;
        // For an unknown stub that passes both checks, a warning from the full parser wins; the
        // compact verdict, with its own warning if any, is returned when the full one had none.
        if (!compact.problem.empty() || verdict.warning.empty())
            return compact;
    }
    return verdict;
}

}  // namespace kov
