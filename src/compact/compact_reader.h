// compact_reader.h -- KOVSFX's archive reading: the search behind its image, its
// header records with its own messages, and the choice of members by the file
// arguments.
#pragma once
#include <stdint.h>

namespace compact {

// Positions archive_file at the first good header record before file offset 30000
// (on the host, 30000 bytes past the end of its ELF image).
void scan_for_archive();
// Reads the next header record into the current header: true for a header, false
// at the end-of-archive marker; anything else ends the run. The main header's
// envelope flag is honoured when main is set.
bool read_next_header(bool main);
// Moves archive_file past the current member's data.
void skip_member_data();

// Adds a pattern (already upper-case) unless it is held already.
void add_pattern(const char *pattern);
// 1 + the index of the first pattern that selects the current member; 0 for none.
uint16_t match_member();

}  // namespace compact
