// header_record.h -- reading one header record: its signature, size, basic header
// and check value, and the extended headers after it. The reader reports what it
// found and prints nothing; each program decodes the fields and words its faults.
//
// A basic header is N bytes in header_buffer. Every field, name and comment is
// taken from inside those N bytes only: the fixed fields' bytes past N are zeros
// (the reader clears them), and a text without its zero ends at N.
#pragma once
#include <stdint.h>

#include "archive/archive_format.h"
#include "dos/stream.h"
#include "dos/text.h"

// The largest basic header, and room for every fixed field of a shorter one.
constexpr uint16_t header_buffer_size = max_basic_header_size + fixed_header_size_extended;

extern uint8_t *header_buffer;       // header_buffer_size bytes: the basic header last read
extern uint16_t basic_header_size;   // N of the record in header_buffer

// Little-endian reads that say whether the bytes were there.
bool read_le16(Stream *stream, uint16_t &value);
bool read_le32(Stream *stream, uint32_t &value);

enum class RecordStatus : uint8_t {
    record,         // a record whose check value is right
    end_marker,     // the end-of-archive marker (a size of 0)
    bad_signature,  // no 0x60 0xEA where a record must start
    too_large,      // a basic header size above 2600
    short_read,     // the file ends inside the record
    bad_crc,        // the check value is wrong
};

// Reads the record at the stream's position into header_buffer.
RecordStatus read_header_record(Stream *stream);
// Moves the stream past the extended headers that follow a record; false when the
// file ends inside them. The DOS programs never look inside; the Linux ones keep the
// records of ours in current_records (archive/extended_records.h), and false also
// means that one of those is damaged.
bool skip_extended_headers(Stream *stream);

// Fixed fields of the basic header (offsets below 34), little-endian as both
// targets are; 0 past its end.
inline uint8_t record_field8(uint16_t offset) { return header_buffer[offset]; }
inline uint16_t record_field16(uint16_t offset)
{
    uint16_t value;
    __builtin_memcpy(&value, header_buffer + offset, 2);
    return value;
}
inline uint32_t record_field32(uint16_t offset)
{
    uint32_t value;
    __builtin_memcpy(&value, header_buffer + offset, 4);
    return value;
}

struct FileHeader;
// The fixed fields both readers take from the first 28 bytes of the basic header,
// and the garbled flag; the rest of the header is the reader's.
void read_fixed_fields(FileHeader &header);
// Length of the zero-terminated text at offset, stopping at the basic header's end.
uint16_t record_text_length(uint16_t offset);
