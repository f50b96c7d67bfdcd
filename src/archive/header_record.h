// header_record.h -- reading one header record: its signature, size, basic header
// and check value, and the extended headers after it. The reader reports what it
// found and prints nothing; each program decodes the fields and words its faults.
//
// A basic header is N bytes in header_buffer. Every field, name and comment is
// taken from inside those N bytes only: a field past N reads as 0, and a text
// without its zero ends at N.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

extern uint8_t *header_buffer;       // 2600 bytes: the basic header last read
extern uint16_t basic_header_size;   // N of the record in header_buffer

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
// file ends inside them.
bool skip_extended_headers(Stream *stream);

// Fields of the basic header, little-endian; 0 past its end.
uint8_t record_field8(uint16_t offset);
uint16_t record_field16(uint16_t offset);
uint32_t record_field32(uint16_t offset);
// Length of the zero-terminated text at offset, stopping at the basic header's end.
uint16_t record_text_length(uint16_t offset);
