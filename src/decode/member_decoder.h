// member_decoder.h -- a member's data from its input to its output: the dispatch
// between the stored copy and the decoder, and the output sink with its CRC-32.
#pragma once
#include <stdint.h>

#include "decode/member_input.h"
#include "dos/stream.h"

namespace full {

// The member being written, as the sink and the progress display see it.
struct MemberOutput {
    Stream *file;            // none while testing
    int32_t progress_total;  // its original size; the percentage is taken of it
    uint32_t undelivered;    // of that size, the bytes the sink has not had (member_verdict.h)
};
extern MemberOutput member_output;

// What a member's data is, as its header tells.
enum class MemberData : uint8_t {
    none,       // a directory or a label: nothing to decode
    stored,     // method 0
    compressed  // methods 1-3
};

// Decodes the member of member_input (its stream at the first data byte) into
// output_file; seven_bit clears bit 7 of every byte written (text from another
// host). Afterwards ~crc_register is the CRC-32 of the decoded bytes, the input's
// count the data bytes not consumed, member_output.undelivered the original size
// less the bytes decoded (0 for a member without data), and the stream is past the
// member's data.
void decode_member(MemberData data, bool seven_bit);
// Method 0: the stored bytes, in chunks aligned to 4096-byte boundaries of the file.
void copy_stored();
// Folds a decoded block into the CRC-32 and the count, and writes it to output_file
// when there is one. A failed write ends the run.
void write_member_data(const uint8_t *buffer, uint16_t count);
// The bad-table verdict on the member's line: "Bad file data, ", or for a garbled
// member, after a 5-second pause, "Bad file data or bad password, ".
void report_bad_table();
// Moves member_input's stream past the bytes its count still holds; the count stays.
void skip_unread_input();

}  // namespace full
