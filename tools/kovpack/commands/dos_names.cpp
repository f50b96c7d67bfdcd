// dos_names.cpp -- short names checked and made.
#include "dos_names.h"

#include <cctype>
#include <cstring>

namespace kov {

namespace {

// The characters DOS takes in a short name besides letters and digits. Bytes above
// 0x7F depend on the code page: a Linux name in UTF-8 would come out garbled.
constexpr const char *special_characters = "!#$%&'()-@^_`{}~";

bool short_name_character(unsigned char c)
{
    return c < 0x80 && (std::isalnum(c) || std::strchr(special_characters, c) != nullptr) && c != '\0';
}

std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool is_device_name(const std::string &part)
{
    std::string base = upper(part.substr(0, part.find('.')));
    static const std::set<std::string> devices = {"CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1", "COM2",
                                                  "COM3", "COM4", "COM5", "COM6", "COM7",   "COM8", "COM9",
                                                  "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",   "LPT6", "LPT7",
                                                  "LPT8", "LPT9"};
    return devices.count(base) != 0;
}

std::string join(const std::vector<std::string> &parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "\\" : "") + upper(parts[i]);
    return path;
}

// The characters a made name keeps: DOS's own, upper-cased; others become '_'.
std::string cleaned(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == ' ' || c == '.')
            continue;
        out += short_name_character(c) ? char(std::toupper(c)) : '_';
    }
    return out;
}

}  // namespace

std::string short_name_problem(const std::string &part)
{
    if (part.empty() || part == "." || part == "..")
        return "an empty or dot name";
    size_t dot = part.find('.');
    std::string base = part.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1);
    if (base.empty())
        return "nothing before the dot";
    if (base.size() > 8)
        return "more than 8 characters before the dot";
    if (extension.find('.') != std::string::npos)
        return "more than one dot";
    if (extension.size() > 3)
        return "more than 3 characters after the dot";
    if (dot != std::string::npos && extension.empty())
        return "nothing after the dot";
    for (unsigned char c : base + extension)
        if (!short_name_character(c))
            return c == ' ' ? std::string("a space") : std::string("a character DOS does not take in a name");
    if (is_device_name(part))
        return "a DOS device name";
    return "";
}

void ShortNames::reserve(const std::vector<std::string> &parts)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!short_name_problem(parts[i]).empty())
            continue;
        std::string folder = join(parts, i);
        std::string key = upper(parts[i]);
        auto &kept = kept_[folder];
        if (kept.count(key) == 0) {
            kept[key] = parts[i];
            taken_[folder].insert(key);
        }
    }
}

std::vector<std::string> ShortNames::short_path(const std::vector<std::string> &parts)
{
    std::vector<std::string> result;
    for (size_t i = 0; i < parts.size(); ++i)
        result.push_back(short_part(join(parts, i), parts[i]));
    return result;
}

std::string ShortNames::short_part(const std::string &folder, const std::string &part)
{
    // A valid name is its own short name, unless another spelling of it came first.
    auto kept = kept_[folder].find(upper(part));
    if (kept != kept_[folder].end() && kept->second == part)
        return part;
    auto &made = made_[folder];
    auto found = made.find(part);
    if (found != made.end())
        return found->second;
    // DOS's way: leading dots dropped, the base and the last extension cleaned,
    // the base cut to leave room for ~N.
    std::string name = part;
    name.erase(0, name.find_first_not_of('.') == std::string::npos ? name.size() : name.find_first_not_of('.'));
    size_t dot = name.rfind('.');
    std::string base = cleaned(dot == std::string::npos ? name : name.substr(0, dot));
    std::string extension = dot == std::string::npos ? "" : cleaned(name.substr(dot + 1)).substr(0, 3);
    if (base.empty())
        base = "_";
    std::set<std::string> &taken = taken_[folder];
    for (unsigned number = 1; number < 1000000; ++number) {
        std::string tail = "~" + std::to_string(number);
        std::string candidate = base.substr(0, 8 - tail.size()) + tail + (extension.empty() ? "" : "." + extension);
        if (taken.count(candidate) == 0 && !is_device_name(candidate)) {
            taken.insert(candidate);
            made[part] = candidate;
            return candidate;
        }
    }
    return part;  // a folder of a million names: left for the check to refuse
}

}  // namespace kov
