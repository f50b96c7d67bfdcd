// printed_text.h -- names and comments from an archive as kovpack prints them:
// through the self-extractors' own filter (dos/shown_text.h), so that a name can
// send no control sequence to the terminal.
#pragma once
#include <string>

namespace kov {

// text as the filter shows it; comment keeps tabs and line ends.
std::string printed(const std::string &text, bool comment = false);

}  // namespace kov
