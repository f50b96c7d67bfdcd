// archive_output.cpp -- pwrite and pread at positions kept here.
#include "archive_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "input_file.h"

namespace kov {

void ArchiveOutput::write(const void *data, size_t size)
{
    write_at(size_, data, size);
}

void ArchiveOutput::write_at(uint64_t position, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    uint64_t at = position;
    while (size > 0) {
        ssize_t written = ::pwrite(fd_, bytes, size, off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            failed("write");
        }
        bytes += written;
        at += uint64_t(written);
        size -= size_t(written);
    }
    if (at > size_)
        size_ = at;
}

void ArchiveOutput::read_at(uint64_t position, void *data, size_t size)
{
    char *bytes = static_cast<char *>(data);
    while (size > 0) {
        ssize_t got = ::pread(fd_, bytes, size, off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            failed("read back");
        }
        bytes += got;
        position += uint64_t(got);
        size -= size_t(got);
    }
}

void ArchiveOutput::truncate(uint64_t size)
{
    if (::ftruncate(fd_, off_t(size)) != 0)
        failed("write");
    size_ = size;
}

void ArchiveOutput::append_file(const std::string &path)
{
    struct stat info;
    int in = open_regular_file(path, info);
    std::vector<char> buffer(size_t(1) << 16);
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int error = errno;
            ::close(in);
            throw std::runtime_error("can't read " + path + ": " + std::strerror(error));
        }
        if (got == 0)
            break;
        write(buffer.data(), size_t(got));
    }
    ::close(in);
}

void ArchiveOutput::failed(const char *what)
{
    throw std::runtime_error(std::string("can't ") + what + " " + name_ + ": " + std::strerror(errno));
}

}  // namespace kov
