// volume_split.h -- splitting an archive into volumes that span diskettes.
//
// Every volume is a whole archive: its own main header (with the volume flag on all
// but the last), members, and the end marker. A member that does not fit the room
// left is cut: each part is encoded on its own from its run of the original data,
// carries the CRC-32 of that run, the continue flag when more follows and, from the
// second part on, the extended-position flag with the offset of its run in the file.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive_writer.h"

namespace kov {

// A member before it is split: its header fields, and its whole content (nothing for
// a directory).
struct SplitMember {
    MemberSpec fields;
    Bytes content;
};

// Turns one run of a member's content into the member as stored (data, method,
// original size and CRC-32 set; compressed and garbled as the archive wants).
using PartEncoder = std::function<MemberSpec(const MemberSpec &fields, const Bytes &run)>;

struct VolumeLayout {
    size_t volume_size = 0;   // no volume file is larger
    size_t first_prefix = 0;  // bytes before the first volume's archive (the stub)
    size_t reserve = 0;       // bytes kept free at the end of every volume (an envelope)
};

// The parsed SIZE of --volume-size: bytes, K (1024) or M (1024 x 1024) suffixes,
// or a diskette (360K, 720K, 1200K, 1440K: the bytes a formatted one holds for
// files); nothing when it is not a size.
std::optional<size_t> parse_volume_size(const std::string &text);

// The name of the volume after path, by the self-extractor's rule: the last two
// characters are replaced by the number they hold plus 1 (0 when they do not start
// with a digit), written as two digits, 99 followed by 00.
std::string next_volume_name(const std::string &path);

// The archives of the volumes (without the stub). Throws std::runtime_error with a
// message for the user when the layout cannot hold the stub and one header, or the
// set needs more volumes than the naming rule has names.
std::vector<Bytes> split_into_volumes(const MainHeaderSpec &main, const std::vector<SplitMember> &members,
                                      const PartEncoder &encode, const VolumeLayout &layout);

constexpr size_t end_marker_size = 4;
constexpr size_t max_volumes = 101;  // the first file, then 01 to 99 and 00

// The message for a set that needs more than max_volumes.
std::string too_many_volumes();
// The header fields of the part of a member whose run starts at offset; more: another
// part follows in the next volume.
MemberSpec part_fields(const MemberSpec &fields, size_t offset, bool more);
size_t record_size(const MemberSpec &part);
// Throws std::runtime_error when a volume of the layout cannot hold the stub, the main
// header, the end and the largest part header with a byte of data.
void check_volume_layout(const MainHeaderSpec &main, const std::vector<const MemberSpec *> &fields,
                         const VolumeLayout &layout);

// The encoder of stored members: the run as it is.
MemberSpec stored_part(const MemberSpec &fields, const Bytes &run);

}  // namespace kov
