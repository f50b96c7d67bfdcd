// dos_names.h -- member names a DOS stub can create: every part of a path a short
// name (at most 8 characters, a dot and at most 3, DOS's characters, no device),
// none two in one folder that DOS would take for the same. --dos-names makes short
// names the DOS way (LONGNA~1.TXT) instead of refusing.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kov {

// Why part is not a valid short DOS name; empty when it is.
std::string short_name_problem(const std::string &part);

// The short names of one archive's members, folder by folder. Valid names keep
// their own (reserved first, so that a made name never takes one); the others get
// BASE~N.EXT, unique within their folder.
class ShortNames {
public:
    // Every member's path, as its parts, before the first short_path call.
    void reserve(const std::vector<std::string> &parts);
    std::vector<std::string> short_path(const std::vector<std::string> &parts);

private:
    std::string short_part(const std::string &folder, const std::string &part);
    std::map<std::string, std::set<std::string>> taken_;            // folder (long) -> upper-cased names
    std::map<std::string, std::map<std::string, std::string>> made_;  // folder -> long part -> short part
    std::map<std::string, std::map<std::string, std::string>> kept_;  // folder -> upper-cased -> long part
};

}  // namespace kov
