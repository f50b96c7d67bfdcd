// atomic_output.h -- files that appear whole or not at all. Each is written under a
// temporary name in its target's folder and renamed over the target when complete;
// a run that ends early (an error, a signal) removes what it had not finished.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kov {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // removes the temporary unless committed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    AtomicFile(AtomicFile &&other) noexcept;

    // Creates the temporary beside target. A target that exists and is not a regular
    // file (a device, a folder) is refused. Every call but discard throws
    // std::runtime_error naming the target when it fails.
    void open(const std::string &target);
    // In a folder given by its descriptor (the extraction side: no link followed).
    void open_at(int folder, const std::string &name, const std::string &shown_name);
    void write(const void *data, size_t size);
    // Renames the temporary over the target, with the permission bits given.
    void commit(unsigned mode);
    // Removes the temporary.
    void discard();
    int descriptor() const { return fd_; }
    const std::string &target() const { return shown_; }

private:
    int folder_ = -1;  // AT_FDCWD for a path, else a descriptor owned elsewhere
    int fd_ = -1;
    std::string temporary_;  // relative to folder_
    std::string final_;      // relative to folder_
    std::string shown_;
};

// Several files committed together: all appear, or none. The first gets first_mode,
// the others other_mode. Throws when one fails, all of them removed.
void commit_all(std::vector<AtomicFile> &files, unsigned first_mode, unsigned other_mode);

// The start of every temporary name kovpack gives a file named base.
std::string temporary_prefix(const std::string &base);

// Installs the clean-up: at exit and on SIGINT, SIGTERM and SIGHUP every temporary
// still open is removed.
void install_output_cleanup();

}  // namespace kov
