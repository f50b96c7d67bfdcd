// freedos_process.cpp -- fork/exec of the runner's host programs with a deadline.
#include "freedos_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host_run.h"

namespace e2e {

// Starts host programs by fork and exec and polls for their end. start_process returns as soon as
// the child exists; wait_process later reaps it or kills it, and run_tool joins the two and builds
// the error text from the command line and the log. The child runs argv[0] without a PATH search,
// so it needs a path such as find_program gives. Once wait_process has returned, the pid is spent.
pid_t start_process(const std::vector<std::string> &argv, const std::string &log)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        close(in);
        close(out);
        setsid();
        execv(args[0], args.data());
        // A failed exec happens after the fork, so callers see it as exit code 127, not as a pid
        // of -1.
        _exit(127);
    }
    return child;
}

int wait_process(pid_t pid, int timeout_ms, bool &timed_out)
{
    timed_out = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL takes effect on its own time; this blocking wait reaps the child, so no
            // zombie stays behind.
            waitpid(pid, &status, 0);
            timed_out = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool run_tool(const std::vector<std::string> &argv, const std::string &log, std::string &error, int timeout_seconds)
{
    pid_t pid = start_process(argv, log);
    bool timed_out = false;
    int code = pid < 0 ? -1 : wait_process(pid, timeout_seconds * 1000, timed_out);
    if (code == 0)
        return true;
    std::string command;
    for (const std::string &a : argv)
        command += (command.empty() ? "" : " ") + a;
    error = command + (timed_out ? ": timed out\n" : ": failed (" + std::to_string(code) + ")\n") + read_text_file(log);
    return false;
}

std::string find_program(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        // The last folder has no colon after it. Ending it at dirs.size() puts start one past
        // that, which stops the loop.
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

}  // namespace e2e
