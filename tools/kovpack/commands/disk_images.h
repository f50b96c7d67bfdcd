// disk_images.h -- create --disk-images: each volume of a set written onto its own
// formatted diskette image, DISK1.IMG, DISK2.IMG, ...
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk_image.h"

namespace kov {

// The format --disk-images needs for a --volume-size; throws unless it is one of the
// diskettes (360K, 720K, 1200K, 1440K).
DisketteFormat disk_image_format(uint64_t volume_size);
// A --volume-label: at most 11 characters a DOS label may hold; throws otherwise.
void check_volume_label(const std::string &label);

// Writes folder/DISKn.IMG for the n-th of volumes (paths of files already written),
// each holding that file under its own name with the set's stamp. All appear, or none.
void write_disk_images(const std::vector<std::string> &volumes, const std::string &folder,
                       const DisketteFormat &format, const std::string &label, uint32_t stamp);

}  // namespace kov
