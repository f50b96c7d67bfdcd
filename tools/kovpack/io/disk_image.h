// disk_image.h -- a formatted diskette image (FAT12) holding one file: each volume of
// a set on its own diskette, for emulators, floppy emulators and disk writers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kov {

struct DisketteFormat {
    const char *name;  // "1440K"
    uint16_t sectors, sectors_per_track, heads, root_entries, fat_sectors;
    uint8_t sectors_per_cluster, media;
    uint32_t file_bytes() const;  // what it holds for files
};

// The format whose file room is exactly bytes (the --volume-size of a diskette).
std::optional<DisketteFormat> diskette_for_volume_size(uint64_t bytes);

// The image: label (at most 11 characters, upper-cased), a serial number, and the
// file under its 8.3 name with its DOS date-time; the same inputs give the same bytes.
// Throws when the file does not fit.
std::vector<uint8_t> diskette_image(const DisketteFormat &format, const std::string &label, uint32_t serial,
                                    const std::string &dos_name, uint32_t stamp, const std::vector<uint8_t> &content);

}  // namespace kov
