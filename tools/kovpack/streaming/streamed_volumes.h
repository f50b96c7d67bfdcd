// streamed_volumes.h -- a set of volumes written file after file as the inputs are
// read, with the parts split_into_volumes cuts (the same bytes), never holding a
// member or a volume. Where a member is cut is found by asking for the size of its
// part at several lengths: the sizes come from the segments coded once for the run,
// written to the volume as they come, and a last partial segment coded per length
// from the checkpoint of its segment's parse nearest before its end.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive_output.h"
#include "member_encryption.h"
#include "streamed_members.h"
#include "volume_split.h"

namespace kov {

struct VolumeSettings {
    uint8_t method = 1;
    std::string stub_path;                 // copied before the first volume's archive
    std::optional<std::string> seal_text;  // each volume sealed on its own
    unsigned threads = 0;                  // that compress; 0: one per processor
};

// Opens the next volume file (the first, then 01, 02, ...).
using OpenVolume = std::function<ArchiveOutput()>;

// Writes the set. Throws std::runtime_error with a message for the user, as
// split_into_volumes does, and for inputs that change while they are read.
void write_volumes(const MainHeaderSpec &main, const std::vector<StreamedEntry> &members, const VolumeLayout &layout,
                   const VolumeSettings &settings, MemberEncryption *encryption, const StreamProgress &progress,
                   const OpenVolume &open_volume);

}  // namespace kov
