// header_record.cpp -- one header record from the stream into header_buffer.
#include "archive/header_record.h"

#include "archive/archive_format.h"
#include "archive/crc32.h"

uint8_t *header_buffer;
uint16_t basic_header_size;

namespace {

bool get16(Stream *stream, uint16_t &value)
{
    int low = stream_get(stream);
    int high = stream_get(stream);
    value = (uint16_t)(low | (high << 8));
    return high >= 0 && low >= 0;
}

}  // namespace

RecordStatus read_header_record(Stream *stream)
{
    uint16_t id, size;
    if (!get16(stream, id))
        return RecordStatus::short_read;
    if (id != header_id)
        return RecordStatus::bad_signature;
    if (!get16(stream, size))
        return RecordStatus::short_read;
    basic_header_size = size;
    if (size == 0)
        return RecordStatus::end_marker;
    if (size > max_basic_header_size)
        return RecordStatus::too_large;
    crc_register = crc32_preset;
    uint16_t got = stream_read(stream, header_buffer, size);
    crc32_update(header_buffer, got);
    uint16_t check_low, check_high;
    if (got < size || !get16(stream, check_low) || !get16(stream, check_high))
        return RecordStatus::short_read;
    if ((check_low | ((uint32_t)check_high << 16)) != ~crc_register)
        return RecordStatus::bad_crc;
    return RecordStatus::record;
}

bool skip_extended_headers(Stream *stream)
{
    for (;;) {
        uint16_t size;
        if (!get16(stream, size))
            return false;
        if (size == 0)
            return true;
        stream_seek(stream, (int32_t)size + 4, seek_from_current);
    }
}

uint8_t record_field8(uint16_t offset) { return offset < basic_header_size ? header_buffer[offset] : 0; }

uint16_t record_field16(uint16_t offset)
{
    return (uint16_t)(record_field8(offset) | (record_field8(offset + 1u) << 8));
}

uint32_t record_field32(uint16_t offset)
{
    return record_field16(offset) | ((uint32_t)record_field16(offset + 2u) << 16);
}

uint16_t record_text_length(uint16_t offset)
{
    uint16_t length = 0;
    while (offset + length < basic_header_size && header_buffer[offset + length] != 0)
        ++length;
    return length;
}
