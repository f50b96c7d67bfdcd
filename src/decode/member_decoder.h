// member_decoder.h -- a member's data from the archive to its output: the dispatch
// between the stored copy and the decoder, and the output sink with its CRC-32.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

namespace full {

extern Stream *output_file;  // the member being written; none while testing

// Decodes the current member into output_file (none while testing). Afterwards
// ~crc_register is the CRC-32 of the decoded bytes and header.compressed_size the
// count of data bytes not consumed.
void decode_member();
// Method 0: the stored bytes, in chunks aligned to 4096-byte boundaries of the file.
void copy_stored();
// Folds a decoded block into the CRC-32 and writes it to output_file when there is
// one. A failed write ends the run.
void write_member_data(const uint8_t *buffer, uint16_t count);
// The bad-table verdict on the member's line: "Bad file data, ", or for a garbled
// member, after a 5-second pause, "Bad file data or bad password, ".
void report_bad_table();
// Moves the archive past the member's remaining compressed bytes.
void skip_member_data();

}  // namespace full
