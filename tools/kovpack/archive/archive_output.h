// archive_output.h -- an output file written front to back, with the records behind
// the end patched in place once their fields are known (a member's sizes and CRC-32
// come after its data). Failures throw std::runtime_error naming the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kov {

class ArchiveOutput {
public:
    ArchiveOutput(int descriptor, std::string name) : fd_(descriptor), name_(std::move(name)) {}

    void write(const void *data, size_t size);
    void write_at(uint64_t position, const void *data, size_t size);
    void read_at(uint64_t position, void *data, size_t size);
    // Cuts the file at size; writing goes on from there.
    void truncate(uint64_t size);
    // Copies the file at path to the end (a stub).
    void append_file(const std::string &path);
    uint64_t size() const { return size_; }
    int descriptor() const { return fd_; }
    const std::string &name() const { return name_; }

private:
    [[noreturn]] void failed(const char *what);

    int fd_;
    std::string name_;
    uint64_t size_ = 0;
};

}  // namespace kov
