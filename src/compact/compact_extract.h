// compact_extract.h -- KOVSFX's members: existing files, missing directories,
// extracting and testing, and the sink of the decoded bytes.
#pragma once
#include <stdint.h>

namespace compact {

// True to go ahead; false to skip (the reason is printed).
bool check_existing_file(const char *path);
// Makes the missing directories of path (and the path itself for a directory
// member), asking once unless y or m is given.
void create_member_directories(const char *path, uint8_t file_type);
// True when the member was written (whatever its CRC), false when it was skipped.
bool compact_extract_member();
// True when the member was tested, false when it was skipped.
bool compact_test_member();
// "Skipped %s\n" with the member's name, and its data passed over.
void skip_member();
// Runs the stored copy or the decoder over the member's data; "OK   \n" or
// "Data error!\n" (counted).
void decode_and_check();
// Folds decoded bytes into the CRC-32 and writes them to output_file when there is one.
void write_member_data(const uint8_t *bytes, uint16_t count);

}  // namespace compact
