// input_segments.h -- an input file read front to back in the compressor's segments,
// each behind the history its matches may reach back into, so that no more than a
// segment and a window of it is ever held. Every read is checked: a file that changes
// while kovpack reads it (or between two reads) is refused, naming it.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kov {

// What a file looked like when it was opened: a later look that differs means it changed.
struct FileIdentity {
    uint64_t size = 0;
    int64_t modified_seconds = 0;
    long modified_nanoseconds = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity &other) const = default;
};

class InputSegments {
public:
    InputSegments() = default;
    ~InputSegments();
    InputSegments(const InputSegments &) = delete;
    InputSegments &operator=(const InputSegments &) = delete;

    // Opens path for reading; throws std::runtime_error naming it.
    void open(const std::string &path);
    const FileIdentity &identity() const { return identity_; }
    const std::string &path() const { return path_; }

    // Reads [offset, offset + length) from here on, from a history of nothing.
    void start(uint64_t offset, uint64_t length);
    // The next segment of at most piece bytes; false when the region is done.
    bool next(size_t piece);
    // The history and the segment just read: history() bytes, then length() bytes.
    const uint8_t *window() const { return buffer_.data(); }
    size_t history() const { return history_; }
    size_t length() const { return length_; }
    uint64_t done() const { return done_; }
    // CRC-32 (complemented) of the region's bytes read so far.
    uint32_t crc() const { return ~crc_; }

    // Reads length bytes at offset into out (no history, no CRC); throws when short.
    void read_at(uint64_t offset, uint8_t *out, size_t length);
    // Throws when the file no longer looks as it did when opened, or holds more than
    // its size then.
    void check_unchanged();

private:
    [[noreturn]] void changed();

    int fd_ = -1;
    std::string path_;
    FileIdentity identity_;
    std::vector<uint8_t> buffer_;
    uint64_t position_ = 0;
    uint64_t left_ = 0;
    uint64_t done_ = 0;
    size_t history_ = 0;
    size_t length_ = 0;
    uint32_t crc_ = 0xFFFFFFFFu;
};

FileIdentity identity_of(const struct stat &info);

}  // namespace kov
