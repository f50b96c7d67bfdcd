// host_run.h -- running a program on the host with files for its input and output.
#pragma once
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int exit_code = -1;  // -1 when the program did not end normally
    std::string output;
    std::string error_output;
    bool timed_out = false;
};

// Runs program with args in folder, standard input from input.
RunResult run_program(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                      const std::string &input, int timeout_seconds = 60);

std::string read_text_file(const std::string &path);
void write_binary_file(const std::string &path, const std::string &data);
// Replaces every occurrence of from in text.
std::string replace_all(std::string text, const std::string &from, const std::string &to);

}  // namespace e2e
