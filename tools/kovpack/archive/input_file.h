// input_file.h -- every file kovpack reads (inputs, stubs, comments, modules) is
// opened without blocking and taken only when it is a regular file: a FIFO or a
// device at an input's name is refused at once, never waited on.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kov {

// A descriptor of path open for reading (blocking again once it is known to be a
// regular file), its status in info. Throws std::runtime_error naming path, with
// what it is called in messages ("the module X").
int open_regular_file(const std::string &path, struct stat &info, const std::string &what = "");

// The whole content of the regular file path; throws as open_regular_file does.
std::vector<uint8_t> read_whole_file(const std::string &path, const std::string &what = "");

}  // namespace kov
