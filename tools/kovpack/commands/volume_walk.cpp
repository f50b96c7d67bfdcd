// volume_walk.cpp -- the next volume's name by the rule the writer used.
#include "volume_walk.h"

#include <stdexcept>

#include "volume_split.h"

namespace kov {

bool VolumeWalk::next(CoreArchive &archive)
{
    if (number_ > 0) {
        if (!archive.archive().more_volumes())
            return false;
        name_ = next_volume_name(name_);
    }
    ++number_;
    try {
        archive.open(name_);
    } catch (const std::runtime_error &failure) {
        if (number_ == 1)
            throw;
        throw std::runtime_error("the set continues in " + name_ + ": " + failure.what());
    }
    return true;
}

}  // namespace kov
