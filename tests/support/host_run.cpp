// host_run.cpp -- fork/exec with redirected standard streams and a time limit.
#include "host_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

// Runs a host program with files as its standard streams and offers the small file and text
// helpers around that. run_program writes the input file, forks, redirects the streams in the
// child and polls in the parent, then reads the results back and deletes the files. With files
// instead of pipes, a program that prints a lot cannot block on a full pipe. The file names are
// fixed, so one folder serves one run at a time.
std::string read_text_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_binary_file(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes behind the inserted text, so a replacement that contains from is not
    // replaced again. from must not be empty: it would match forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

RunResult run_program(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                      const std::string &input, int timeout_seconds)
{
    std::string base = folder + "/.run";
    write_binary_file(base + ".in", input);
    RunResult result;
    pid_t child = fork();
    if (child == 0) {
        // The child opens the stream files after this change of folder, the parent uses the same
        // paths without it, so folder must be absolute.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        int in = open((base + ".in").c_str(), O_RDONLY);
        int out = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        setsid();  // no controlling terminal: "CON" means the original output
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stream buffers copied from
        // the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            // The blocking wait reaps the killed child before its output is read.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!result.timed_out && WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    result.output = read_text_file(base + ".out");
    result.error_output = read_text_file(base + ".err");
    unlink((base + ".in").c_str());
    unlink((base + ".out").c_str());
    unlink((base + ".err").c_str());
    return result;
}

}  // namespace e2e
