// atomic_output.cpp -- temporaries named ".NAME.kovpack-PID-N" beside their target.
#include "atomic_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace kov {

namespace {

// The temporaries alive now, for the clean-up at exit or on a signal. Fixed slots:
// a signal handler may not allocate.
constexpr int cleanup_slots = 128;
// One slot of the clean-up table. A plain array stands in for a std::string because the signal
// handler reads it, and used is a volatile sig_atomic_t so that the handler can test it at any
// moment.
struct Pending {
    int folder;
    char name[4096];
    volatile sig_atomic_t used;
};
Pending pending[cleanup_slots];

int remember(int folder, const std::string &name)
{
    // The terminator must fit too, so the longest name kept is 4095 characters. On -1 the
    // temporary is not in the table, and only discard removes it.
    if (name.size() >= sizeof pending[0].name)
        return -1;
    for (int i = 0; i < cleanup_slots; ++i)
        if (!pending[i].used) {
            pending[i].folder = folder;
            std::memcpy(pending[i].name, name.c_str(), name.size() + 1);
            // Set last: a signal that arrives during the copy finds the slot free and does not
            // unlink a half-copied name.
            pending[i].used = 1;
            return i;
        }
    return -1;
}

void forget(int folder, const std::string &name)
{
    // Matched by folder and name, not by slot number, so an AtomicFile carries no index and moving
    // one leaves the table as it is.
    for (Pending &slot : pending)
        if (slot.used && slot.folder == folder && name == slot.name)
            slot.used = 0;
}

void remove_pending()
{
    for (Pending &slot : pending)
        if (slot.used) {
            unlinkat(slot.folder, slot.name, 0);
            slot.used = 0;
        }
}

void on_signal(int signal)
{
    remove_pending();
    ::signal(signal, SIG_DFL);
    raise(signal);
}

std::string folder_of(const std::string &path)
{
    // The slash is kept so that the result can go straight before a name: "out/A.EXE" gives
    // "out/", and a bare name gives an empty string.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void system_error(const std::string &what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

AtomicFile::AtomicFile(AtomicFile &&other) noexcept
    : folder_(other.folder_), fd_(other.fd_), temporary_(std::move(other.temporary_)), final_(std::move(other.final_)),
      shown_(std::move(other.shown_))
{
    // The source gives up its descriptor and temporary name. Otherwise its destructor would run
    // discard on a file the new object now owns.
    other.fd_ = -1;
    other.temporary_.clear();
}

void AtomicFile::open(const std::string &target)
{
    struct stat info;
    // lstat does not follow links, so a symbolic link as target is refused as well. A target that
    // does not exist passes.
    if (lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw std::runtime_error("can't write " + target + ": it exists and is not a regular file");
    open_at(AT_FDCWD, target, target);
}

void AtomicFile::open_at(int folder, const std::string &name, const std::string &shown_name)
{
    // An object used again first drops the temporary it had not committed.
    discard();
    folder_ = folder;
    final_ = name;
    shown_ = shown_name;
    // mkstemp has no *at form: the names are tried here, created exclusively.
    static unsigned sequence = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%d-%u", int(getpid()), sequence++);
        // In the target's own folder, so that the rename in commit stays within one file system.
        // For "out/A.EXE", process 71 and sequence 0 it is "out/.A.EXE.kovpack-71-0".
        std::string temporary = folder_of(name) + temporary_prefix(base_of(name)) + suffix;
        // O_EXCL makes a taken name fail instead of reusing that file. Mode 0600 keeps unfinished
        // data to the owner until commit sets the final bits.
        int fd = openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = temporary;
            remember(folder_, temporary_);
            return;
        }
        if (errno != EEXIST)
            system_error("can't write " + shown_name);
    }
    throw std::runtime_error("can't write " + shown_name + ": no free temporary name");
}

void AtomicFile::write(const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A return of 0 sets no errno, so one is supplied for the message.
            if (written == 0)
                errno = ENOSPC;
            system_error("can't write " + shown_);
        }
        bytes += written;
        size -= size_t(written);
    }
}

void AtomicFile::commit(unsigned mode)
{
    if (fd_ < 0)
        throw std::runtime_error("can't write " + shown_);
    // Done while the descriptor is still open, so the target never appears under its name with the
    // temporary's 0600.
    fchmod(fd_, mode_t(mode));
    int closed = close(fd_);
    fd_ = -1;
    // close can report a write error that was held back, so the rename happens only after it
    // succeeds. fd_ is already -1 here, which keeps discard from closing the descriptor twice.
    if (closed != 0 || renameat(folder_, temporary_.c_str(), folder_, final_.c_str()) != 0) {
        // Saved because the calls inside discard can change errno before the message is built.
        int failure = errno;
        discard();
        errno = failure;
        system_error("can't write " + shown_);
    }
    forget(folder_, temporary_);
    temporary_.clear();
}

void AtomicFile::discard()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        // Removed before it is forgotten: in the other order, a signal in between would leave the
        // file behind.
        unlinkat(folder_, temporary_.c_str(), 0);
        forget(folder_, temporary_);
        temporary_.clear();
    }
}

void commit_all(std::vector<AtomicFile> &files, unsigned first_mode, unsigned other_mode)
{
    for (size_t i = 0; i < files.size(); ++i) {
        try {
            files[i].commit(i == 0 ? first_mode : other_mode);
        } catch (const std::runtime_error &) {
            // One failed: the files already renamed go as well, and the rest.
            for (size_t j = 0; j < i; ++j)
                unlink(files[j].target().c_str());
            for (AtomicFile &file : files)
                file.discard();
            throw;
        }
    }
}

std::string temporary_prefix(const std::string &base) { return "." + base + ".kovpack-"; }

void install_output_cleanup()
{
    static std::once_flag once;
    // A second call must not register the exit handler again.
    std::call_once(once, [] {
        std::atexit(remove_pending);
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            ::signal(signal, on_signal);
    });
}

}  // namespace kov
