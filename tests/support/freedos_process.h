// freedos_process.h -- the host programs behind the FreeDOS runner (QEMU, mtools),
// started without a shell and never waited for past a deadline.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// Starts argv[0] (a full path, see find_program) with standard input from /dev/null and
// standard output and error into log; -1 when it cannot be started.
pid_t start_process(const std::vector<std::string> &argv, const std::string &log);
// Waits for the process until timeout_ms have passed, then kills it. Its exit code,
// or -1 when it did not exit by itself (timed_out tells whether the deadline did it).
int wait_process(pid_t pid, int timeout_ms, bool &timed_out);
// Runs a short tool to its end; false (with its output in error) when it fails.
bool run_tool(const std::vector<std::string> &argv, const std::string &log, std::string &error,
              int timeout_seconds = 60);
// The full path of a program on the PATH, or in /usr/sbin or /sbin (mkfs.fat lies
// there); empty when none.
std::string find_program(const std::string &name);

}  // namespace e2e
