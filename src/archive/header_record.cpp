// header_record.cpp -- one header record from the stream into header_buffer.
#include "archive/header_record.h"

#include "archive/archive_format.h"
#include "archive/current_header.h"
#include "archive/extended_headers.h"
#include "decode/crc32.h"
#include "dos/text.h"

// Takes one header record from the stream in a fixed order: signature, size, basic header, check
// value. read_header_record leaves the bytes in header_buffer and their count in
// basic_header_size; read_fixed_fields and record_text_length work from what it left, so they
// describe the last record read. header_buffer must point to header_buffer_size bytes before the
// first record is read.
uint8_t *header_buffer;
uint16_t basic_header_size;

// Both targets are little-endian: the bytes are the value.
bool read_le16(Stream *stream, uint16_t &value) { return stream_read(stream, &value, 2) == 2; }

bool read_le32(Stream *stream, uint32_t &value) { return stream_read(stream, &value, 4) == 4; }

RecordStatus read_header_record(Stream *stream)
{
    uint16_t id, size;
    if (!read_le16(stream, id))
        return RecordStatus::short_read;
    if (id != header_id)
        return RecordStatus::bad_signature;
    if (!read_le16(stream, size))
        return RecordStatus::short_read;
    basic_header_size = size;
    if (size == 0)
        return RecordStatus::end_marker;
    // Tested before the read, since header_buffer has room for max_basic_header_size bytes and the
    // fixed fields cleared behind them.
    if (size > max_basic_header_size)
        return RecordStatus::too_large;
    crc_register = crc32_preset;
    uint16_t got = stream_read(stream, header_buffer, size);
    crc32_update(header_buffer, got);
    // Fixed fields that a short basic header does not hold read as 0.
    memset(header_buffer + size, 0, fixed_header_size_extended);
    uint32_t check;
    if (got < size || !read_le32(stream, check))
        return RecordStatus::short_read;
    // The record stores the complement of the value left in crc_register.
    if (check != ~crc_register)
        return RecordStatus::bad_crc;
    return RecordStatus::record;
}

bool skip_extended_headers(Stream *stream)
{
    begin_extended_headers();
    bool main_header = basic_header_size > 6 && header_buffer[6] == type_comment_header;
    for (;;) {
        uint16_t size;
        if (!read_le16(stream, size))
            return false;
        if (size == 0)
            return true;
        ExtendedHeaderRead read = take_extended_header(stream, size, main_header);
        if (read == ExtendedHeaderRead::damaged)
            return false;
        if (read == ExtendedHeaderRead::passed)
            stream_seek(stream, (int32_t)size + 4, seek_from_current);
    }
}

uint16_t record_text_length(uint16_t offset)
{
    uint16_t length = 0;
    // An offset at or past basic_header_size gives 0, as for a comment after a name that has no
    // zero.
    while (offset + length < basic_header_size && header_buffer[offset + length] != 0)
        ++length;
    return length;
}

void read_fixed_fields(FileHeader &h)
{
    h.first_header_size = record_field8(0);
    h.archiver_version = record_field8(1);
    h.min_version_to_extract = record_field8(2);
    h.host_os = record_field8(3);
    h.flags = record_field8(4);
    h.method = record_field8(5);
    h.file_type = record_field8(6);
    h.password_modifier = record_field8(7);
    h.stamp = record_field32(8);
    h.compressed_size = (int32_t)record_field32(12);
    h.original_size = (int32_t)record_field32(16);
    h.file_crc = record_field32(20);
    h.entry_name_position = record_field16(24);
    h.file_attributes = record_field16(26);
    h.garbled = (h.flags & flag_garbled) ? 1 : 0;
}
