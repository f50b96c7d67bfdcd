// input_tree.cpp -- lstat-based walk: a symbolic link named on the command line is
// followed, one met inside a folder is never followed (it could lead out of the
// tree or round in a loop): it is stored as a link or left out; fifos, sockets and
// devices are never read.
#include "input_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

#include "dos/host/host_stamps.h"

namespace kov {

namespace {

// Turns the paths of a command line into a flat list of entries, each with its stored name, DOS
// stamp, attributes and size. Each path is checked against the output's own files and then handed
// to one walker, which adds a folder's entry before those of its children and recurses. The walker
// writes into the caller's result and remembers every stored name, so a clash is found across
// inputs as well as within one. Things passed over are reported in the result, while errors throw
// and abandon the whole collection.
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

[[noreturn]] void cannot_read(const std::string &path)
{
    throw std::runtime_error("can't read " + path + ": " + std::strerror(errno));
}

std::string child_path(const std::string &folder, const std::string &name)
{
    // A folder that already ends in a slash gets no second one: "/" and "etc" give "/etc".
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Holds references to the policy, the outputs and the result, which must outlive it. One walker
// has to serve all inputs, or names_ would miss a clash between two of them.
class Walker {
public:
    Walker(const StampPolicy &policy, const OutputFiles &outputs, CollectedInputs &out, bool keep_links)
        : policy_(policy), outputs_(outputs), out_(out), keep_links_(keep_links)
    {
    }

    void add(const std::string &path, const std::vector<std::string> &parts, const struct stat &info)
    {
        if (S_ISDIR(info.st_mode)) {
            // Empty parts mean that only the folder's content is stored, so the folder has no
            // entry of its own.
            if (!parts.empty())
                add_entry(path, parts, info);
            add_children(path, parts, info);
            return;
        }
        // Links do not get this far: collect_inputs passes a status that has followed them, and
        // add_children deals with them before it calls add.
        if (!S_ISREG(info.st_mode)) {
            out_.warnings.push_back(path + ": not a regular file or folder, not stored");
            return;
        }
        add_entry(path, parts, info);
    }

private:
    void add_entry(const std::string &path, const std::vector<std::string> &parts, const struct stat &info)
    {
        std::string name = joined(parts);
        // The inputs "a/x" and "b/x" would both be stored as "x"; the second one throws here.
        if (!names_.insert(name).second)
            throw std::runtime_error(path + ": another input is stored under the same name " + name);
        InputEntry entry;
        entry.source = path;
        entry.parts = parts;
        entry.directory = S_ISDIR(info.st_mode);
        entry.stamp = input_stamp(info.st_mtime, policy_);
        entry.attributes = entry.directory ? attribute_directory : attribute_archive;
        // Only the owner's write bit decides: mode 0444 gives read-only, 0644 does not.
        if ((info.st_mode & S_IWUSR) == 0)
            entry.attributes |= attribute_read_only;
        entry.size = entry.directory ? 0 : uint64_t(info.st_size);
        entry.mode = uint16_t(info.st_mode & 07777);
        if (S_ISLNK(info.st_mode)) {
            entry.link = true;
            // For a link st_size is the length of its target, not of any file data.
            entry.size = 0;
            entry.link_target = read_link(path, info);
        }
        out_.entries.push_back(std::move(entry));
    }

    void add_children(const std::string &folder, const std::vector<std::string> &parts, const struct stat &folder_info)
    {
        DIR *listing = opendir(folder.c_str());
        if (listing == nullptr)
            cannot_read(folder);
        // All names are read and the listing closed before any child is visited, so a deep tree
        // does not hold one open descriptor per level.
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
            // Judged by folder and name before lstat, so one of the output's files is left out
            // without being looked at.
            OutputFiles::Role role = outputs_.role(folder_info, name);
            if (role != OutputFiles::Role::none) {
                out_.left_out.push_back(path + ": " + role_text(role) + ", left out");
                continue;
            }
            struct stat info;
            if (lstat(path.c_str(), &info) != 0)
                cannot_read(path);
            std::vector<std::string> child = parts;
            child.push_back(name);
            if (S_ISLNK(info.st_mode)) {
                // Goes straight to add_entry and not through add, so what the link points to is
                // never walked.
                if (keep_links_)
                    add_entry(path, child, info);
                else
                    ++out_.links_left_out;
                continue;
            }
            add(path, child, info);
        }
    }

    static std::string read_link(const std::string &path, const struct stat &info)
    {
        // Some file systems give 0 as a link's size, hence at least 4096, and one byte more than
        // the expected length. readlink cuts a long target without an error, so a completely
        // filled buffer is taken as a target that may have been cut.
        std::string target(std::max<size_t>(size_t(info.st_size), 4096) + 1, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            cannot_read(path);
        if (size_t(length) >= target.size())
            throw std::runtime_error(path + ": the link changed while it was read");
        target.resize(size_t(length));
        return target;
    }

    const StampPolicy &policy_;
    const OutputFiles &outputs_;
    CollectedInputs &out_;
    bool keep_links_;
    std::set<std::string> names_;
};

}  // namespace

StampPolicy stamp_policy_from_environment()
{
    const char *value = std::getenv("SOURCE_DATE_EPOCH");
    StampPolicy policy;
    // Set but empty counts as not set.
    if (value == nullptr || value[0] == '\0')
        return policy;
    char *end = nullptr;
    // strtoll reports overflow only through errno, so an old value must not remain. The test of
    // *end refuses trailing text such as "12x".
    errno = 0;
    long long seconds = std::strtoll(value, &end, 10);
    if (errno != 0 || *end != '\0' || seconds < 0)
        throw std::runtime_error(std::string("SOURCE_DATE_EPOCH is not a number of seconds: ") + value);
    policy.source_date_epoch = time_t(seconds);
    return policy;
}

uint32_t input_stamp(time_t when, const StampPolicy &policy)
{
    if (!policy.source_date_epoch)
        return dos_stamp_of(when);
    // With a limit of 1000, a file time of 2000 becomes 1000 and one of 500 stays 500.
    return dos_stamp_of(std::min(when, *policy.source_date_epoch), true);
}

// What an input named on the command line is to the output, judged in its own folder.
OutputFiles::Role role_of_input(const std::string &input, const OutputFiles &outputs)
{
    size_t slash = input.find_last_of('/');
    // "x" is judged in ".", "/x" in "/" and "a/x" in "a".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : input.substr(0, slash);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return OutputFiles::Role::none;
    return outputs.role(info, input.substr(slash == std::string::npos ? 0 : slash + 1));
}

CollectedInputs collect_inputs(const std::vector<std::string> &inputs, const StampPolicy &policy, bool keep_links,
                               const OutputFiles &outputs)
{
    CollectedInputs out;
    Walker walker(policy, outputs, out, keep_links);
    for (const std::string &input : inputs) {
        struct stat info;
        // stat, not lstat: a link named here is followed, so its target's type and size count.
        if (stat(input.c_str(), &info) != 0)
            cannot_read(input);
        // The stored name is the input's last part; "." or ".." stores a folder's content.
        std::string trimmed = input;
        // A trailing slash would leave the last part empty and the folder without a name. A lone
        // "/" stays, as it is the root.
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        std::string last = trimmed.substr(trimmed.find_last_of('/') == std::string::npos ? 0 : trimmed.find_last_of('/') + 1);
        std::vector<std::string> parts;
        if (last != "." && last != ".." && last != "/" && !last.empty())
            parts.push_back(last);
        if (parts.empty() && !S_ISDIR(info.st_mode))
            throw std::runtime_error(input + ": not a name that can be stored");
        // A folder gets no role of its own; the output's files inside it are caught by
        // add_children.
        OutputFiles::Role role = S_ISDIR(info.st_mode) ? OutputFiles::Role::none : role_of_input(trimmed, outputs);
        // The role goes by name, even before the archive exists. is_archive goes by device and
        // inode, and so also finds it through a hard link or a symbolic link.
        if (role == OutputFiles::Role::archive || outputs.is_archive(info))
            throw std::runtime_error(input + " is both an input and the archive being written, which would replace "
                                             "it: give the archive another name");
        if (role != OutputFiles::Role::none) {
            out.left_out.push_back(input + ": " + role_text(role) + ", left out");
            continue;
        }
        walker.add(trimmed, parts, info);
    }
    return out;
}

}  // namespace kov

