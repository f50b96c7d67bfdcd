// disk_image.cpp -- FAT12 diskettes: boot sector, two FATs, the root folder (label and
// file) and the file's clusters in one run.
#include "disk_image.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace kov {

namespace {

// Builds a whole diskette in one zero-filled byte vector, so only the bytes that differ from zero
// are written. The geometry table drives everything: the sizes of the FATs and the root folder
// give the start of the data area, and that gives both the room for a file and the place its
// content is copied to. The same room figure picks a format from a volume size and guards the
// image builder against content that would run past the end. Since the file lies in one run from
// cluster 2, its FAT chain simply counts upwards.
constexpr uint32_t sector_bytes = 512;
constexpr size_t entry_bytes = 32;

// Positional, in the field order of DisketteFormat: the 1440K row has 2880 sectors, 18 per track,
// 2 heads, 224 root entries, 9 sectors per FAT, 1 sector per cluster and media byte 0xF0.
const DisketteFormat formats[] = {
    {"360K", 720, 9, 2, 112, 2, 2, 0xFD},
    {"720K", 1440, 9, 2, 112, 3, 2, 0xF9},
    {"1200K", 2400, 15, 2, 224, 7, 1, 0xF9},
    {"1440K", 2880, 18, 2, 224, 9, 1, 0xF0},
};

uint32_t root_sectors(const DisketteFormat &f) { return f.root_entries * entry_bytes / sector_bytes; }
// Boot sector, two FATs, root folder: for 1440K that is 1 + 18 + 14 = 33, the number of the first
// data sector.
uint32_t data_start(const DisketteFormat &f) { return 1 + 2u * f.fat_sectors + root_sectors(f); }

void put16(std::vector<uint8_t> &image, size_t at, uint32_t value)
{
    // Low byte first, written byte by byte, so neither the host's byte order nor an odd offset
    // matters.
    image[at] = uint8_t(value);
    image[at + 1] = uint8_t(value >> 8);
}

void put32(std::vector<uint8_t> &image, size_t at, uint32_t value)
{
    put16(image, at, value & 0xFFFF);
    put16(image, at + 2, value >> 16);
}

// Eleven blank-padded characters, upper case.
std::string padded(const std::string &text, size_t width)
{
    std::string out = text.substr(0, width);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return out + std::string(width - out.size(), ' ');
}

// NAME.EXT as a directory entry holds it.
std::string entry_name(const std::string &dos_name)
{
    size_t dot = dos_name.find('.');
    std::string base = dos_name.substr(0, dot), extension = dot == std::string::npos ? "" : dos_name.substr(dot + 1);
    // Checked before padded, which would cut a long part without a word. "readme.txt" becomes
    // "README  TXT".
    if (base.empty() || base.size() > 8 || extension.size() > 3)
        throw std::runtime_error(dos_name + " is not a short DOS name");
    return padded(base, 8) + padded(extension, 3);
}

void put_entry(std::vector<uint8_t> &image, size_t at, const std::string &name11, uint8_t attributes, uint32_t stamp,
               uint16_t cluster, uint32_t size)
{
    // name11 must be exactly 11 characters, since the attribute byte follows at offset 11.
    std::copy(name11.begin(), name11.end(), image.begin() + long(at));
    image[at + 11] = attributes;
    put16(image, at + 22, stamp & 0xFFFF);  // time
    put16(image, at + 24, stamp >> 16);     // date
    put16(image, at + 26, cluster);
    put32(image, at + 28, size);
}

void put_fat_entry(std::vector<uint8_t> &image, size_t fat, uint32_t cluster, uint16_t value)
{
    // Two 12-bit entries share three bytes. With value 3 for cluster 2 and 0xFFF for cluster 3,
    // bytes 3 to 5 of the FAT become 03 F0 FF; the masks keep the neighbour's half of the shared
    // middle byte.
    size_t at = fat + cluster * 3 / 2;
    if (cluster & 1) {
        image[at] = uint8_t((image[at] & 0x0F) | (value << 4));
        image[at + 1] = uint8_t(value >> 4);
    } else {
        image[at] = uint8_t(value);
        image[at + 1] = uint8_t((image[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
}

}  // namespace

uint32_t DisketteFormat::file_bytes() const
{
    // Dividing and multiplying again drops sectors that do not fill a cluster. For 1440K: (2880 -
    // 33) * 512 = 1457664 bytes.
    return (sectors - data_start(*this)) / sectors_per_cluster * sectors_per_cluster * sector_bytes;
}

std::optional<DisketteFormat> diskette_for_volume_size(uint64_t bytes)
{
    for (const DisketteFormat &f : formats)
        if (f.file_bytes() == bytes)
            return f;
    return std::nullopt;
}

std::vector<uint8_t> diskette_image(const DisketteFormat &f, const std::string &label, uint32_t serial,
                                    const std::string &dos_name, uint32_t stamp, const std::vector<uint8_t> &content)
{
    if (content.size() > f.file_bytes())
        throw std::runtime_error(dos_name + " does not fit a " + f.name + " diskette");
    std::vector<uint8_t> image(size_t(f.sectors) * sector_bytes, 0);
    // Boot sector: a jump over the parameter block to code that only waits; the disk
    // does not boot.
    const uint8_t start[] = {0xEB, 0x3C, 0x90, 'K', 'O', 'V', 'P', 'A', 'C', 'K', ' '};
    std::copy(std::begin(start), std::end(start), image.begin());
    put16(image, 11, sector_bytes);
    image[13] = f.sectors_per_cluster;
    put16(image, 14, 1);  // reserved sectors
    image[16] = 2;        // FATs
    put16(image, 17, f.root_entries);
    put16(image, 19, f.sectors);
    image[21] = f.media;
    put16(image, 22, f.fat_sectors);
    put16(image, 24, f.sectors_per_track);
    put16(image, 26, f.heads);
    image[38] = 0x29;  // the extended block follows
    put32(image, 39, serial);
    // Without a label the boot sector says NO NAME, and the root folder gets no label entry below.
    std::string name11 = padded(label.empty() ? "NO NAME" : label, 11);
    std::copy(name11.begin(), name11.end(), image.begin() + 43);
    const std::string type = "FAT12   ";
    std::copy(type.begin(), type.end(), image.begin() + 54);
    const uint8_t wait[] = {0xFA, 0xF4, 0xEB, 0xFD};  // cli; hlt; jmp $-1
    // Offset 62 is where the jump at the start lands: 2 + 0x3C. The last jump goes back to hlt, so
    // the processor halts again if something wakes it.
    std::copy(std::begin(wait), std::end(wait), image.begin() + 62);
    image[510] = 0x55;
    image[511] = 0xAA;

    uint32_t cluster_bytes = uint32_t(f.sectors_per_cluster) * sector_bytes;
    // Rounded up: with clusters of 1024 bytes, 1025 bytes take 2 clusters. An empty file takes
    // none.
    uint32_t clusters = uint32_t((content.size() + cluster_bytes - 1) / cluster_bytes);
    for (int copy = 0; copy < 2; ++copy) {
        size_t fat = (1 + size_t(copy) * f.fat_sectors) * sector_bytes;
        // Entries 0 and 1 stand for no cluster: the first repeats the media byte (0xFF0 for
        // 1440K), and data clusters are numbered from 2.
        put_fat_entry(image, fat, 0, uint16_t(0xF00 | f.media));
        put_fat_entry(image, fat, 1, 0xFFF);
        // Each entry names the next cluster and the last holds 0xFFF: a file of three clusters
        // gives 3, 4, 0xFFF in entries 2 to 4.
        for (uint32_t c = 0; c < clusters; ++c)
            put_fat_entry(image, fat, 2 + c, c + 1 == clusters ? 0xFFF : uint16_t(3 + c));
    }
    size_t root = (1 + 2 * size_t(f.fat_sectors)) * sector_bytes;
    if (!label.empty())
        put_entry(image, root, name11, 0x08, stamp, 0, 0);
    // The file takes the first root entry when there is no label entry, else the second. An empty
    // file has no chain, so its first cluster is 0.
    put_entry(image, root + (label.empty() ? 0 : entry_bytes), entry_name(dos_name), 0x20, stamp,
              clusters == 0 ? 0 : 2, uint32_t(content.size()));
    std::copy(content.begin(), content.end(), image.begin() + long(data_start(f) * sector_bytes));
    return image;
}

}  // namespace kov
