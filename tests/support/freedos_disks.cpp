// freedos_disks.cpp -- FAT images through mkfs.fat and mtools.
#include "freedos_disks.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "freedos_process.h"
#include "host_run.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// A cylinder is 16 * 63 = 1008 sectors. The partition starts at sector 63, the first one of the
// second track.
constexpr uint32_t sector_bytes = 512, heads = 16, sectors_per_track = 63, partition_start = 63;
constexpr uint64_t megabyte = 1024 * 1024;

std::string log_of(const std::string &image) { return image + ".log"; }

// mtools checks no geometry (the partition's file system is found by its offset).
bool mtools(std::vector<std::string> argv, const std::string &image, std::string &error)
{
    // argv is taken by value because its first word, a bare tool name, is replaced by the path
    // found for it.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    argv[0] = find_program(argv[0]);
    return run_tool(argv, log_of(image), error);
}

// Cylinder, head and sector of a sector number, as a partition entry holds them.
void put_chs(uint8_t *entry, uint32_t lba)
{
    // Sectors count from 1, cylinders and heads from 0: sector number 63 is cylinder 0, head 1,
    // sector 1.
    uint32_t cylinder = lba / (heads * sectors_per_track);
    uint32_t head = lba / sectors_per_track % heads, sector = lba % sectors_per_track + 1;
    // The entry has ten bits for the cylinder. Anything beyond 1023 is stored as the last address
    // that fits, and the 32-bit start and count in the entry still give the true extent.
    if (cylinder > 1023)
        cylinder = 1023, head = heads - 1, sector = sectors_per_track;
    entry[0] = uint8_t(head);
    // The low six bits are the sector, the top two are bits 8 and 9 of the cylinder: cylinder 300,
    // sector 5 gives 0x45 here and 0x2C in the next byte.
    entry[1] = uint8_t(sector | ((cylinder >> 2) & 0xC0));
    entry[2] = uint8_t(cylinder);
}

bool write_partitioned_disk(const std::string &path, uint32_t sectors)
{
    std::vector<uint8_t> mbr(sector_bytes, 0);
    // The first of the four partition entries. The other three stay zero, which marks them unused.
    uint8_t *entry = &mbr[446];
    entry[0] = 0x80;  // active
    put_chs(entry + 1, partition_start);
    entry[4] = 0x06;  // FAT16 of 32 MB or more
    put_chs(entry + 5, sectors - 1);
    uint32_t count = sectors - partition_start;
    // Start and length are stored with the low byte first, so 63 becomes 3F 00 00 00.
    for (int i = 0; i < 4; ++i) {
        entry[8 + i] = uint8_t(partition_start >> (8 * i));
        entry[12 + i] = uint8_t(count >> (8 * i));
    }
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(mbr.data()), std::streamsize(mbr.size()));
    // Closed before the resize, so that the buffered sector is in the file when it is extended
    // with zeros.
    out.close();
    std::error_code failed;
    fs::resize_file(path, uint64_t(sectors) * sector_bytes, failed);  // sparse
    return out.good() && !failed;
}

uint64_t tree_bytes(const fs::path &folder)
{
    uint64_t total = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

bool copy_tree_in(const DiskImage &disk, const fs::path &folder, std::string &error)
{
    // An empty path asks for a formatted disk with no files.
    if (folder.empty())
        return true;
    std::vector<std::string> copy{"mcopy", "-s", "-m", "-i", disk.mtools_name()};
    std::vector<std::string> read_only{"mattrib", "-i", disk.mtools_name(), "+r"};
    for (const auto &entry : fs::directory_iterator(folder))
        copy.push_back(entry.path().string());
    // A file without the owner's write bit gets the DOS read-only attribute. "::/" is the root of
    // the image to mtools.
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        struct stat info;
        if (entry.is_regular_file() && stat(entry.path().c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0)
            read_only.push_back("::/" + fs::relative(entry.path(), folder).generic_string());
    }
    // 5 and 4 are the numbers of words the two lists start with, so an equal size means nothing
    // was added. They must change together with the lists.
    if (copy.size() == 5)
        return true;
    copy.push_back("::/");
    // mattrib runs second because the files must be in the image before they can be marked.
    return mtools(copy, disk.path, error) && (read_only.size() == 4 || mtools(read_only, disk.path, error));
}

}  // namespace

// mtools reads "@@" and a number as a byte offset into the image: a partition at sector 63 gives
// "@@32256".
std::string DiskImage::mtools_name() const { return offset == 0 ? path : path + "@@" + std::to_string(offset); }

bool make_hard_disk(const std::string &path, const fs::path &folder, DiskImage &disk, std::string &error)
{
    // Room for the files and for what the runs add: a 10 MB tree gets 3 * 10 + 16 = 46 MB, and
    // small trees get the minimum of 32 MB.
    uint64_t bytes = std::max<uint64_t>(32 * megabyte, 3 * tree_bytes(folder) + 16 * megabyte);
    uint32_t sectors = uint32_t(bytes / sector_bytes);
    if (!write_partitioned_disk(path, sectors)) {
        error = "cannot write " + path;
        return false;
    }
    // This offset is in bytes, while mkfs.fat below takes the start in sectors and the size in
    // blocks of 1024 bytes, hence the division by 2.
    disk = DiskImage{path, uint64_t(partition_start) * sector_bytes};
    // A fixed serial number: the same folder gives the same image.
    std::vector<std::string> format{find_program("mkfs.fat"), "-F", "16", "--offset", std::to_string(partition_start),
                                    "-h", std::to_string(partition_start), "-g",
                                    std::to_string(heads) + "/" + std::to_string(sectors_per_track), "-n", "KOVTEST",
                                    "-i", "4B4F5643", path, std::to_string((sectors - partition_start) / 2)};
    return run_tool(format, log_of(path), error) && copy_tree_in(disk, folder, error);
}

bool make_diskette(const std::string &path, const fs::path &folder, DiskImage &disk, std::string &error)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    // A diskette has no partition table, so its file system starts at byte 0.
    disk = DiskImage{path, 0};
    return mtools({"mformat", "-C", "-f", "1440", "-v", "KOVDISK", "-N", "4B4F5644", "-i", path, "::"}, path, error) &&
           copy_tree_in(disk, folder, error);
}

bool read_tree_back(const DiskImage &disk, const fs::path &folder, std::string &error)
{
    std::error_code ignored;
    // Cleared first, so that a file deleted inside DOS does not survive from an earlier copy.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    if (!mtools({"mcopy", "-s", "-m", "-n", "-i", disk.mtools_name(), "::*", folder.string() + "/"}, disk.path, error))
        return false;
    // "  A    R     ::/S0/RUN/README.TXT": the letters before the path are its attributes.
    std::string listing_log = log_of(disk.path);
    if (!mtools({"mattrib", "-/", "-i", disk.mtools_name(), "::/"}, disk.path, error))
        return false;
    std::istringstream lines(read_text_file(listing_log));
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find("::/");
        // Only the text before the path is searched, since a name such as README.TXT has an R of
        // its own.
        if (at == std::string::npos || line.substr(0, at).find('R') == std::string::npos)
            continue;
        fs::path file = folder / line.substr(at + 3);
        struct stat info;
        // The reverse of copy_tree_in: read-only in the image becomes a host file with no write
        // bits, for example 0644 to 0444.
        if (stat(file.c_str(), &info) == 0)
            chmod(file.c_str(), info.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    return true;
}

}  // namespace e2e
