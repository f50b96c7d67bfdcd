// terminal_run.h -- running a program on a pseudo-terminal, answering its prompts.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace e2e {

enum class TerminalSide {
    standard_error_only,  // standard error on the terminal, input and output /dev/null
    controlling,          // the terminal is all three and the controlling terminal
};

struct TerminalRun {
    int exit_code = -1;    // -1 when the program did not end normally
    std::string terminal;  // what reached the terminal (since the last answer given)
};

// Runs program with args in folder; each answer is typed once the prompt before it
// has appeared. Stops reading after 30 seconds without output.
TerminalRun run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                            const std::string &folder, TerminalSide side,
                            const std::vector<std::pair<std::string, std::string>> &prompts_and_answers = {});

}  // namespace e2e
