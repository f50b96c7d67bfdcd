// expected_text.cpp -- pieces of the member lines that scenarios expect.
#include "expected_text.h"

#include <cstdio>

#include "fixtures.h"
#include "scenario.h"

namespace e2e {

// Builds the console fragments that scenarios join into their expected output: padded names,
// progress drawings, result words and the size-and-date comparison. The functions keep no state,
// and the results are compared as whole text, so each blank and backspace counts.
std::string hex8(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string standard_processing() { return processing(standard_stamp, standard_stamp); }

std::string progress_start() { return "     \b\b\b\b\b   0%\b\b\b\b\b"; }

std::string progress_percent(int percent)
{
    // Up to 100 the text fills five columns (" 100%"), so the five backspaces return to its start.
    char text[16];
    std::snprintf(text, sizeof text, "%4d%%", percent);
    return std::string(text) + "\b\b\b\b\b";
}

std::string stored_progress() { return progress_start() + progress_percent(100); }

std::string ok() { return "OK        \n"; }

std::string shown(const std::string &path)
{
    // Counting from index 1 ignores a leading backslash. "SUB\B.TXT" has two components and 9
    // characters, so 17 blanks fill it to 26.
    size_t components = 1;
    for (size_t i = 1; i < path.size(); ++i)
        components += path[i] == '\\';
    size_t width = components >= 2 ? 26 : 13;
    return path.size() >= width ? path : path + std::string(width - path.size(), ' ');
}

std::string extracting(const std::string &name, const std::string &target)
{
    if (target.empty())
        return "Extracting " + shown(name) + "  ";
    return "Extracting " + shown(name) + " to " + shown(target) + "  ";
}

std::string testing_line(const std::string &name) { return "Testing " + shown(name) + "  "; }

std::string comparison(long member_size, uint32_t member_stamp, long disk_size, uint32_t disk_stamp)
{
    char text[128];
    // Adding 2 skips the century: 1997-11-16 prints as 97-11-16.
    std::snprintf(text, sizeof text, "KOV %10ld %s, DISK %10ld %s\n", member_size, stamp_text(member_stamp).c_str() + 2,
                  disk_size, stamp_text(disk_stamp).c_str() + 2);
    return text;
}

}  // namespace e2e
