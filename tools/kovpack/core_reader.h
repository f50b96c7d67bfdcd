// core_reader.h -- kovpack reads archives with the self-extractor's own header reader.
#pragma once
#include <string>

namespace kov {

// Prints the members of an archive or a self-extractor; returns the exit code.
int list_archive(const std::string &path);

}  // namespace kov
