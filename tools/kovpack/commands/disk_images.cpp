// disk_images.cpp -- the volumes of a set on diskette images.
#include "disk_images.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "atomic_output.h"

namespace kov {

namespace {

// Builds one diskette image in memory for each volume of a set and puts the images in place
// together at the end. The format is looked up from the volume size, and the label is checked
// separately, as write_disk_images does not check it itself. For each volume the file is read
// whole, wrapped into an image under its bare file name, and written to an output that stays
// uncommitted until the loop is over.
std::vector<uint8_t> read_whole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string base_name(const std::string &path)
{
    // "out/SET.001" gives "SET.001"; a path without a slash is returned whole.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DisketteFormat disk_image_format(uint64_t volume_size)
{
    std::optional<DisketteFormat> format = diskette_for_volume_size(volume_size);
    if (!format)
        throw std::runtime_error("--disk-images needs a diskette's --volume-size: 360K, 720K, 1200K or 1440K");
    return *format;
}

void check_volume_label(const std::string &label)
{
    if (label.size() > 11)
        throw std::runtime_error("a volume label holds at most 11 characters, not " + std::to_string(label.size()));
    // Unsigned, so bytes above 0x7F compare as large values and are refused. A space (0x20)
    // passes, and so does an empty label.
    for (unsigned char c : label)
        if (c < 0x20 || c > 0x7E || std::string("*?/\\|.,;:+=<>[]\"").find(char(c)) != std::string::npos)
            throw std::runtime_error("a volume label cannot hold '" + std::string(1, char(c)) + "'");
}

void write_disk_images(const std::vector<std::string> &volumes, const std::string &folder,
                       const DisketteFormat &format, const std::string &label, uint32_t stamp)
{
    ::mkdir(folder.c_str(), 0755);
    std::vector<AtomicFile> images;
    for (size_t i = 0; i < volumes.size(); ++i) {
        // A fixed serial number for each disk of the set, so that the images are the
        // same from the same inputs.
        std::vector<uint8_t> image = diskette_image(format, label, 0x4B4F5600u + uint32_t(i + 1),
                                                    base_name(volumes[i]), stamp, read_whole(volumes[i]));
        images.emplace_back();
        images.back().open(folder + "/DISK" + std::to_string(i + 1) + ".IMG");
        images.back().write(image.data(), image.size());
    }
    // Nothing is committed inside the loop, so a volume that cannot be read stops the run before
    // any image has its final name.
    commit_all(images, 0644, 0644);
}

}  // namespace kov
