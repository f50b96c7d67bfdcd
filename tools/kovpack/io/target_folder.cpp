// target_folder.cpp -- openat with O_NOFOLLOW, part by part.
#include "target_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "dos/host/host_stamps.h"
#include "extract/names.h"

namespace kov {

// Opens and creates folders below one root while holding descriptors, so that each step is taken
// relative to a folder already open and a link on the way is refused. open must succeed before
// enter is called, since enter starts from a copy of the root's descriptor; the object keeps the
// root open until it is destroyed. A stored name is first cut into parts, the parts lead to a
// folder, and a file in it is then stamped through that folder's descriptor.
TargetFolder::~TargetFolder()
{
    if (root_ >= 0)
        ::close(root_);
}

void TargetFolder::open(const std::string &path)
{
    // The folder is the user's path: its parents are made as mkdir -p makes them,
    // following links; the folder itself must be one, not a link to one.
    std::string folder = path;
    // With a slash at the end, the system would follow a link in spite of O_NOFOLLOW.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // For "a/b/c" this makes "a" and "a/b". Starting at 1 skips the slash of an absolute path.
    // Results are not checked, as a folder may well exist already; the open below reports a path
    // that can't be used.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    root_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root_ < 0) {
        int failure = errno;
        struct stat info;
        std::string reason = lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode) ? "it is a symbolic link"
                             : failure == ENOTDIR                                        ? "it is not a folder"
                                                                                         : std::strerror(failure);
        throw std::runtime_error("can't use " + path + " as the folder to extract to: " + reason);
    }
}

int TargetFolder::enter(const std::vector<std::string> &parts, size_t count) const
{
    // A copy, so that the loop can close each folder as it leaves it and root_ stays open. The
    // caller must close the descriptor returned, even when count is 0.
    int folder = dup(root_);
    for (size_t i = 0; i < count && folder >= 0; ++i) {
        int next = openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Opened again with the same flags after it is made, so a link put there in between is
        // still refused.
        if (next < 0 && errno == ENOENT && mkdirat(folder, parts[i].c_str(), 0755) == 0)
            next = openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before close, which may change errno.
        int failure = errno;
        ::close(folder);
        if (next < 0)
            throw std::runtime_error(parts[i] + (failure == ELOOP || failure == ENOTDIR
                                                     ? ": a link or a file stands where a folder should"
                                                     : std::string(": ") + std::strerror(failure)));
        folder = next;
    }
    if (folder < 0)
        throw std::runtime_error(std::string("can't use the folder to extract to: ") + std::strerror(errno));
    return folder;
}

std::vector<std::string> target_parts(const std::string &name, std::string &relative)
{
    std::vector<char> out(name.size() + 1);
    // The size parameter has 16 bits, so the buffer's size is capped rather than wrapped.
    strip_path_prefix(name.c_str(), out.data(), uint16_t(std::min<size_t>(out.size(), 0xFFFF)));
    relative = out.data();
    std::vector<std::string> parts;
    std::string part;
    for (char c : relative) {
        if (is_separator(c)) {
            // Empty parts and "." vanish: "A//./B" gives A and B.
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty() && part != ".")
        parts.push_back(part);
    return parts;
}

void set_stamp(int folder, const std::string &name, uint32_t stamp)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_of_dos_stamp(stamp);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // A link is stamped itself, not the file it points to. A failure is not reported.
    utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace kov
