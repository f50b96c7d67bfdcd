// extract_member.h -- extracting, testing and skipping the current member.
#pragma once
#include <stdint.h>

#include "../dos/stream.h"

extern Stream *output_file;  // the member being written; none while testing

// 1 when the member counts as extracted.
int extract_member();
// 1 when the member was tested, whatever the CRC verdict.
int test_member();
// Moves the archive past the member's remaining compressed bytes.
void skip_member_data();
// "Skipped %s\n" with the member's name, then skip_member_data.
void skip_member();
// The path padded for the member's line (one static buffer).
const char *display_name(const char *path);
// Removes a half-written member file at the end of a run.
void discard_partial_output(const char *path);
