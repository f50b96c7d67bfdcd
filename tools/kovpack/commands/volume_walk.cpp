// volume_walk.cpp -- the next volume's name by the rule the writer used.
#include "volume_walk.h"

#include "volume_split.h"

namespace kov {

bool VolumeWalk::next(CoreArchive &archive, std::string &error)
{
    if (number_ > 0) {
        if (!archive.archive().more_volumes())
            return false;
        name_ = next_volume_name(name_);
    }
    ++number_;
    if (!archive.open(name_, error)) {
        if (number_ > 1)
            error = "the set continues in " + name_ + ": " + error;
        return false;
    }
    return true;
}

}  // namespace kov
