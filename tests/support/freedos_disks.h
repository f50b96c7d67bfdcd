// freedos_disks.h -- the disk images of the FreeDOS runner, made from host folders
// and read back into them with mtools: a partitioned FAT16 hard disk for C: and
// 1.44 MB diskettes.
//
// Files keep their stamps both ways, and their read-only bit: a host file without
// its owner's write bit is read-only on the image, and a read-only file on the
// image comes back without write bits.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace e2e {

struct DiskImage {
    std::string path;
    uint64_t offset = 0;  // bytes before the file system: the hard disk's partition
    std::string mtools_name() const;  // what mtools' -i takes
};

// A hard disk with an MBR (16 heads, 63 sectors a track) and one FAT16 partition at
// sector 63, large enough for folder with room to spare, holding folder's tree.
bool make_hard_disk(const std::string &path, const std::filesystem::path &folder, DiskImage &disk,
                    std::string &error);
// A formatted 1.44 MB diskette holding folder's tree (none when folder is empty).
bool make_diskette(const std::string &path, const std::filesystem::path &folder, DiskImage &disk,
                   std::string &error);
// Replaces folder's contents by the disk's whole tree.
bool read_tree_back(const DiskImage &disk, const std::filesystem::path &folder, std::string &error);

}  // namespace e2e
