// terminal_run.cpp -- running a program on a pseudo-terminal, answering its prompts.
#include "terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

// Runs only in the child and never returns. It leaves with _exit, not exit, so the child cannot
// flush stdio buffers or run exit handlers copied from the test process. Status 126 means the
// folder could not be entered, 127 that the program could not be started. As chdir comes first, a
// relative program path is looked up from folder.
[[noreturn]] void start_program(const std::string &program, const std::vector<std::string> &args,
                                const std::string &folder)
{
    if (chdir(folder.c_str()) != 0)
        _exit(126);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

TerminalRun run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                            const std::string &folder, TerminalSide side,
                            const std::vector<std::pair<std::string, std::string>> &prompts_and_answers)
{
    TerminalRun result;
    int master = -1;
    pid_t child;
    if (side == TerminalSide::controlling) {
        child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child < 0)
            return result;
        if (child == 0)
            start_program(program, args, folder);
    } else {
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return result;
        child = fork();
        if (child == 0) {
            close(master);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(slave, 2);
            start_program(program, args, folder);
        }
        // The parent's copy of the slave has to go: while it stays open, read on the master would
        // not fail once the child has ended, and the loop would sit out the whole poll timeout.
        close(slave);
    }
    size_t next = 0;
    char buffer[4096];
    for (;;) {
        // The search covers everything received since the last answer, so a prompt split over two
        // reads is still found. At most one answer is typed per pass.
        if (next < prompts_and_answers.size() && result.terminal.find(prompts_and_answers[next].first) != std::string::npos) {
            std::string answer = prompts_and_answers[next].second + "\n";
            if (write(master, answer.data(), answer.size()) != ssize_t(answer.size()))
                break;
            result.terminal.clear();  // the next prompt must be a new one
            ++next;
        }
        struct pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, 30000) <= 0)
            break;
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;  // EIO once the child has closed its side
        result.terminal.append(buffer, size_t(got));
    }
    close(master);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    // A child ended by a signal, or one that was never started, has no exit status and is reported
    // as -1.
    result.exit_code = child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace e2e
