// input_tree.h -- the files and folders a create command stores: folders walked in
// sorted order, every entry with its DOS stamp and attributes, nothing read from
// the clock. Stamps are DOS local time: the local time zone of the run, or UTC
// when SOURCE_DATE_EPOCH is set, which also clamps stamps newer than it.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "output_files.h"

namespace kov {

struct StampPolicy {
    std::optional<time_t> source_date_epoch;
};

// SOURCE_DATE_EPOCH from the environment; throws std::runtime_error when it is set
// but not a number of seconds.
StampPolicy stamp_policy_from_environment();
// A file time as a DOS date-time under the policy (1980 to 2107; outside, the
// nearest end).
uint32_t input_stamp(time_t when, const StampPolicy &policy);

struct InputEntry {
    std::string source;               // the path to read it from
    std::vector<std::string> parts;   // its stored path, part by part
    bool directory = false;
    uint32_t stamp = 0;
    uint16_t attributes = 0;
    uint64_t size = 0;
    uint16_t mode = 0;        // the permission bits (07777)
    bool link = false;        // a symbolic link inside a folder, kept (see collect_inputs)
    std::string link_target;
};

struct CollectedInputs {
    std::vector<InputEntry> entries;
    std::vector<std::string> warnings;  // entries not stored (devices, FIFOs, sockets)
    size_t links_left_out = 0;          // symbolic links inside folders, when not kept
    std::vector<std::string> left_out;  // the output's own files found in an input folder
};

// Collects inputs: a file as its name, a folder as its name and everything below
// it ("." and "dir/." store the folder's content without its name). The output's
// own files are left out wherever they are met; the archive itself named as an
// input is refused (it would be replaced). Throws std::runtime_error naming the path
// for that, for one that is missing or cannot be listed, and for two inputs stored
// under the same name.
// With keep_links, a symbolic link inside a folder is an entry of its own (its
// target as it reads); without, it is counted in links_left_out.
CollectedInputs collect_inputs(const std::vector<std::string> &inputs, const StampPolicy &policy,
                               bool keep_links = false, const OutputFiles &outputs = OutputFiles());

}  // namespace kov
