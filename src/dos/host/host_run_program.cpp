// host_run_program.cpp -- starting another program on the host: fork and exec with
// an argument vector, never a shell; the standard handles are inherited.
#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/platform.h"
#include "dos/stream.h"

namespace {

constexpr int max_arguments = 32;

}  // namespace

bool run_program(const char *program, const char *const *arguments)
{
    char *vector[max_arguments + 2];
    int count = 0;
    vector[count++] = const_cast<char *>(program);
    for (; arguments[count - 1] != nullptr; ++count) {
        if (count > max_arguments)
            return false;
        vector[count] = const_cast<char *>(arguments[count - 1]);
    }
    vector[count] = nullptr;

    stream_flush_all();
    // The child reports a failed exec through a pipe that closes by itself when the
    // exec succeeds.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        execv(program, vector);
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return got == 0;
}
