// input_tree.cpp -- lstat-based walk: a symbolic link named on the command line is
// followed, one met inside a folder is not stored (it could lead out of the tree or
// round in a loop); fifos, sockets and devices are never read.
#include "input_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "dos/host/host_stamps.h"

namespace kov {

namespace {

constexpr uint16_t attribute_read_only = 0x01;
constexpr uint16_t attribute_directory = 0x10;
constexpr uint16_t attribute_archive = 0x20;

std::string joined(const std::vector<std::string> &parts)
{
    std::string path;
    for (const std::string &part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

std::string child_path(const std::string &folder, const std::string &name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

class Walker {
public:
    Walker(const StampPolicy &policy, CollectedInputs &out) : policy_(policy), out_(out) {}

    bool add(const std::string &path, const std::vector<std::string> &parts, const struct stat &info,
             std::string &error)
    {
        if (S_ISDIR(info.st_mode)) {
            if (!parts.empty() && !add_entry(path, parts, info, error))
                return false;
            return add_children(path, parts, error);
        }
        if (!S_ISREG(info.st_mode)) {
            out_.warnings.push_back(path + ": not a regular file or folder, not stored");
            return true;
        }
        return add_entry(path, parts, info, error);
    }

private:
    bool add_entry(const std::string &path, const std::vector<std::string> &parts, const struct stat &info,
                   std::string &error)
    {
        std::string name = joined(parts);
        if (!names_.insert(name).second) {
            error = path + ": another input is stored under the same name " + name;
            return false;
        }
        InputEntry entry;
        entry.source = path;
        entry.parts = parts;
        entry.directory = S_ISDIR(info.st_mode);
        entry.stamp = input_stamp(info.st_mtime, policy_);
        entry.attributes = entry.directory ? attribute_directory : attribute_archive;
        if ((info.st_mode & S_IWUSR) == 0)
            entry.attributes |= attribute_read_only;
        entry.size = entry.directory ? 0 : uint64_t(info.st_size);
        out_.entries.push_back(std::move(entry));
        return true;
    }

    bool add_children(const std::string &folder, const std::vector<std::string> &parts, std::string &error)
    {
        DIR *listing = opendir(folder.c_str());
        if (listing == nullptr) {
            error = "can't read " + folder + ": " + std::strerror(errno);
            return false;
        }
        std::vector<std::string> names;
        while (struct dirent *item = readdir(listing)) {
            std::string name = item->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(listing);
        // Byte order: the same on every machine, whatever its locale.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            std::string path = child_path(folder, name);
            struct stat info;
            if (lstat(path.c_str(), &info) != 0) {
                error = "can't read " + path + ": " + std::strerror(errno);
                return false;
            }
            if (S_ISLNK(info.st_mode)) {
                out_.warnings.push_back(path + ": a symbolic link inside a folder, not stored");
                continue;
            }
            std::vector<std::string> child = parts;
            child.push_back(name);
            if (!add(path, child, info, error))
                return false;
        }
        return true;
    }

    const StampPolicy &policy_;
    CollectedInputs &out_;
    std::set<std::string> names_;
};

}  // namespace

bool stamp_policy_from_environment(StampPolicy &policy, std::string &error)
{
    const char *value = std::getenv("SOURCE_DATE_EPOCH");
    policy.source_date_epoch.reset();
    if (value == nullptr || value[0] == '\0')
        return true;
    char *end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(value, &end, 10);
    if (errno != 0 || *end != '\0' || seconds < 0) {
        error = std::string("SOURCE_DATE_EPOCH is not a number of seconds: ") + value;
        return false;
    }
    policy.source_date_epoch = time_t(seconds);
    return true;
}

uint32_t input_stamp(time_t when, const StampPolicy &policy)
{
    if (!policy.source_date_epoch)
        return dos_stamp_of(when);
    return dos_stamp_of(std::min(when, *policy.source_date_epoch), true);
}

bool collect_inputs(const std::vector<std::string> &inputs, const StampPolicy &policy, CollectedInputs &out,
                    std::string &error)
{
    Walker walker(policy, out);
    for (const std::string &input : inputs) {
        struct stat info;
        if (stat(input.c_str(), &info) != 0) {
            error = "can't read " + input + ": " + std::strerror(errno);
            return false;
        }
        // The stored name is the input's last part; "." or ".." stores a folder's content.
        std::string trimmed = input;
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        std::string last = trimmed.substr(trimmed.find_last_of('/') == std::string::npos ? 0 : trimmed.find_last_of('/') + 1);
        std::vector<std::string> parts;
        if (last != "." && last != ".." && last != "/" && !last.empty())
            parts.push_back(last);
        if (parts.empty() && !S_ISDIR(info.st_mode)) {
            error = input + ": not a name that can be stored";
            return false;
        }
        if (!walker.add(trimmed, parts, info, error))
            return false;
    }
    return true;
}

}  // namespace kov

