// input_segments.cpp -- pread at the region's position, the window's tail moved to
// the front of the buffer before each new segment.
#include "input_segments.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "archive_writer.h"
#include "decode/lz_format.h"
#include "input_file.h"

namespace kov {

FileIdentity identity_of(const struct stat &info)
{
    return FileIdentity{uint64_t(info.st_size), int64_t(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
                        uint64_t(info.st_ino)};
}

InputSegments::~InputSegments()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void InputSegments::open(const std::string &path)
{
    path_ = path;
    struct stat info;
    fd_ = open_regular_file(path, info);
    identity_ = identity_of(info);
}

void InputSegments::start(uint64_t offset, uint64_t length)
{
    position_ = offset;
    left_ = length;
    done_ = 0;
    history_ = 0;
    length_ = 0;
    crc_ = 0xFFFFFFFFu;
}

bool InputSegments::next(size_t piece)
{
    if (left_ == 0)
        return false;
    // The segment just coded becomes history: only its last window of bytes matters.
    size_t keep = std::min<size_t>(history_ + length_, ::lz_window_size);
    size_t take = size_t(std::min<uint64_t>(left_, piece));
    if (buffer_.size() < keep + take)
        buffer_.resize(keep + take);
    std::memmove(buffer_.data(), buffer_.data() + history_ + length_ - keep, keep);
    history_ = keep;
    length_ = take;
    read_at(position_, buffer_.data() + keep, take);
    crc_ = crc32_of(buffer_.data() + keep, take, crc_);
    position_ += take;
    left_ -= take;
    done_ += take;
    return true;
}

void InputSegments::read_at(uint64_t offset, uint8_t *out, size_t length)
{
    while (length > 0) {
        ssize_t got = ::pread(fd_, out, length, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error("can't read " + path_ + ": " + std::strerror(errno));
        if (got == 0)
            changed();
        out += got;
        offset += uint64_t(got);
        length -= size_t(got);
    }
}

void InputSegments::check_unchanged()
{
    struct stat info;
    if (fstat(fd_, &info) != 0 || !(identity_of(info) == identity_))
        changed();
    // Nothing past the size it had: a file that grew, or one whose size says nothing
    // (of a kernel's file system), is not taken for shorter than it is.
    uint8_t past;
    ssize_t got;
    do
        got = ::pread(fd_, &past, 1, off_t(identity_.size));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throw std::runtime_error("can't read " + path_ + ": " + std::strerror(errno));
    if (got > 0)
        changed();
}

void InputSegments::changed()
{
    throw std::runtime_error(path_ + " changed while it was being read: run again when it is left alone");
}

}  // namespace kov
