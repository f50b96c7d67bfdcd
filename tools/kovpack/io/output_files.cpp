// output_files.cpp -- names compared within one folder, known by device and inode.
#include "output_files.h"

#include "atomic_output.h"
#include "volume_split.h"

namespace kov {

namespace {

// Volume numbers run from 01 to 99 (the stubs' rule wraps after 99).
constexpr int most_volumes = 99;

std::string folder_of(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    // Always something stat can take: a bare name gives "." and "/x" gives "/".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFiles::OutputFiles(const std::string &archive, bool volume_set)
{
    struct stat folder;
    // Without the folder there is nothing to compare with: known_ stays false and role answers
    // none for every name.
    if (stat(folder_of(archive).c_str(), &folder) != 0)
        return;
    known_ = true;
    device_ = folder.st_dev;
    inode_ = folder.st_ino;
    archive_ = base_of(archive);
    struct stat file;
    if (stat(archive.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
        archive_exists_ = true;
        archive_device_ = file.st_dev;
        archive_inode_ = file.st_ino;
    }
    if (volume_set) {
        std::string name = archive_;
        for (int i = 0; i < most_volumes; ++i) {
            // Each name is made from the one before, starting at the archive's own. The set
            // absorbs repeats, and the archive's name is kept out because its role is archive, not
            // volume.
            name = next_volume_name(name);
            if (name != archive_)
                volumes_.insert(name);
        }
    }
}

OutputFiles::Role OutputFiles::role(const struct stat &folder, const std::string &name) const
{
    // Compared by device and inode, so the same folder matches however its path was written.
    if (!known_ || folder.st_dev != device_ || folder.st_ino != inode_)
        return Role::none;
    if (name == archive_)
        return Role::archive;
    if (volumes_.count(name) != 0)
        return Role::volume;
    // rfind from position 0 is a test for a prefix. The process number comes after the prefix, so
    // temporaries left by other runs match too.
    if (name.rfind(temporary_prefix(archive_), 0) == 0)
        return Role::temporary;
    for (const std::string &volume : volumes_)
        if (name.rfind(temporary_prefix(volume), 0) == 0)
            return Role::temporary;
    return Role::none;
}

bool OutputFiles::is_archive(const struct stat &file) const
{
    // archive_exists_ comes first, so the zero defaults are never compared with a real file.
    return archive_exists_ && file.st_dev == archive_device_ && file.st_ino == archive_inode_;
}

const char *role_text(OutputFiles::Role role)
{
    switch (role) {
    case OutputFiles::Role::archive:
        return "the archive being written";
    case OutputFiles::Role::volume:
        return "a volume of the set being written";
    case OutputFiles::Role::temporary:
        return "a temporary of the archive being written";
    case OutputFiles::Role::none:
        break;
    }
    return "";
}

}  // namespace kov
