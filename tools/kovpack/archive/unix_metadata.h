// unix_metadata.h -- the extended header that carries a member's Unix mode or link
// target, or an archive's command, for the Linux self-extractors (the layout is the
// core's: archive/extended_records.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive_writer.h"

namespace kov {

// The extended header of a member: its mode, and its target when it is a link.
Bytes unix_member_header(uint16_t mode, const std::string *link_target);
// The extended header of a main header holding the command.
Bytes run_command_header(const std::vector<std::string> &words);
// The words of a command as a shell splits them (blanks; '...' and "..." quote,
// '\' escapes one character); throws std::runtime_error when a quote is left open.
std::vector<std::string> split_command(const std::string &command);

}  // namespace kov
