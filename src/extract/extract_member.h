// extract_member.h -- extracting, testing and skipping the current member.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

namespace full {

// True when the member can be processed; false when it was refused (reported, skipped).
bool member_precheck();
// True when the member counts as extracted.
bool extract_member();
// True when the member was tested, whatever the CRC verdict.
bool test_member();
// "Skipped %s\n" with the member's name, then skip_member_data.
void skip_member();
// Moves the archive past the member's remaining compressed bytes.
void skip_member_data();
// The member's name as the target folder takes it, made relative: its name part
// when paths are not kept, else its whole name.
void member_relative_name(char *relative, uint16_t size);
// Places a freshly opened output at a byte position (text members count characters).
void position_output(int32_t position, Stream *stream);
// Removes a member file that must not stay: half-written at the end of a run, or
// failed its CRC check. Only a regular file goes, whatever its attributes.
void discard_partial_output(const char *path);

}  // namespace full
