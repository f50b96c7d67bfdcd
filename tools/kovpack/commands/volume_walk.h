// volume_walk.h -- the files of a volume set opened in turn, as long as the last
// one read says another follows (the stubs' naming: the last two characters become
// the volume's number).
#pragma once
#include <string>

#include "core_reader.h"

namespace kov {

class VolumeWalk {
public:
    explicit VolumeWalk(const std::string &path) : name_(path) {}
    // Opens the first or the next volume; false at the end of the set. Throws
    // std::runtime_error when a volume is missing or damaged.
    bool next(CoreArchive &archive);
    unsigned number() const { return number_; }
    const std::string &name() const { return name_; }

private:
    std::string name_;
    unsigned number_ = 0;
};

}  // namespace kov
