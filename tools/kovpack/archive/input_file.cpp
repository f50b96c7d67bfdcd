// input_file.cpp -- O_NONBLOCK for the open, cleared before the reads.
#include "input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kov {

namespace {

std::string named(const std::string &path, const std::string &what) { return what.empty() ? path : what + " " + path; }

}  // namespace

int open_regular_file(const std::string &path, struct stat &info, const std::string &what)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &info) != 0) {
        int failure = errno;
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("can't read " + named(path, what) + ": " + std::strerror(failure));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw std::runtime_error("can't read " + named(path, what) + ": not a regular file");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::vector<uint8_t> read_whole_file(const std::string &path, const std::string &what)
{
    struct stat info;
    int fd = open_regular_file(path, info, what);
    std::vector<uint8_t> content;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int failure = errno;
            ::close(fd);
            throw std::runtime_error("can't read " + named(path, what) + ": " + std::strerror(failure));
        }
        if (got == 0)
            break;
        content.insert(content.end(), buffer, buffer + got);
    }
    ::close(fd);
    return content;
}

}  // namespace kov
