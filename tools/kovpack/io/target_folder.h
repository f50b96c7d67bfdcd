// target_folder.h -- the folder kovpack extracts to: folders below it entered one
// part at a time without following a link, and a member's stored name turned into
// its path below the folder by the self-extractors' own rule.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kov {

class TargetFolder {
public:
    TargetFolder() = default;
    ~TargetFolder();
    TargetFolder(const TargetFolder &) = delete;
    TargetFolder &operator=(const TargetFolder &) = delete;

    // Opens path, made with its parents where missing; a link or a file at path is
    // refused. Both calls throw std::runtime_error when they fail.
    void open(const std::string &path);
    // The folder holding parts[0..count), made where missing: a descriptor the
    // caller closes.
    int enter(const std::vector<std::string> &parts, size_t count) const;

private:
    int root_ = -1;
};

// The member's path below the target, by the core's rule, as its parts; relative is
// the name as that rule leaves it.
std::vector<std::string> target_parts(const std::string &name, std::string &relative);

// Gives name in folder (a descriptor) the DOS date-time stamp, not following a link.
void set_stamp(int folder, const std::string &name, uint32_t stamp);

}  // namespace kov
