// printed_text.cpp -- the core's show_text over a std::string.
#include "printed_text.h"

#include <cstdint>

#include "dos/shown_text.h"

namespace kov {

std::string printed(const std::string &text, bool comment)
{
    // The filter counts in 16 bits; names and comments are far shorter.
    std::string limited = text.substr(0, 0xFFF0);
    std::string out;
    auto byte_at = [&limited](uint16_t i) -> uint8_t { return i < limited.size() ? uint8_t(limited[i]) : 0; };
    show_text(byte_at, [&out](char c) { out.push_back(c); }, comment);
    return out;
}

}  // namespace kov
