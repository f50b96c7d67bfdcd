// output_files.h -- the files a create command writes (the archive, the other
// volumes of its set, their temporaries), known by their folder and names, so that
// packing a folder that holds them does not take in an earlier run's output.
#pragma once
#include <sys/stat.h>

#include <set>
#include <string>

namespace kov {

class OutputFiles {
public:
    OutputFiles() = default;
    // archive: the path of the archive (the first volume); volume_set: its name
    // ending in 01, 02, ... belongs to it too.
    OutputFiles(const std::string &archive, bool volume_set);

    enum class Role { none, archive, volume, temporary };
    // What name in the folder whose status is folder is to this output.
    Role role(const struct stat &folder, const std::string &name) const;
    // Whether file (its status) is the archive as it stands now, under any name.
    bool is_archive(const struct stat &file) const;

private:
    bool known_ = false;  // the archive's folder exists
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::string archive_;
    bool archive_exists_ = false;
    dev_t archive_device_ = 0;
    ino_t archive_inode_ = 0;
    std::set<std::string> volumes_;
};

// The words for a role in a message: "the archive being written" and so on.
const char *role_text(OutputFiles::Role role);

}  // namespace kov
