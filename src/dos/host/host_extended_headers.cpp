// host_extended_headers.cpp -- reading the extended headers of ours on Linux: the
// Unix mode and link of a member, the command of an installer.
#include "archive/archive_format.h"
#include "decode/crc32.h"
#include "archive/header_record.h"
#include "extended_header_impl.h"

ExtendedRecords stored_command;

namespace {

uint8_t extended_data[max_extended_header_size];
bool command_seen;

// The record just read is a main header (its file type).
bool main_header_read() { return basic_header_size > 6 && header_buffer[6] == type_comment_header; }

}  // namespace

void begin_extended_headers() { clear_extended_records(current_records); }

ExtendedHeaderRead take_extended_header(Stream *stream, uint16_t size)
{
    if (size > max_extended_header_size)
        return ExtendedHeaderRead::passed;
    uint32_t check;
    if (stream_read(stream, extended_data, size) != size || !read_le32(stream, check))
        return ExtendedHeaderRead::damaged;
    if (size < 2 || extended_data[0] != extended_signature[0] || extended_data[1] != extended_signature[1])
        return ExtendedHeaderRead::taken;  // another writer's: its content is not ours to read
    crc_register = crc32_preset;
    crc32_update(extended_data, size);
    if (check != ~crc_register || parse_extended_header(extended_data, size, current_records) != ExtendedParse::taken)
        return ExtendedHeaderRead::damaged;
    if (!main_header_read()) {
        current_records.run_word_count = 0;  // a member cannot carry the command
    } else if (!command_seen && current_records.run_word_count > 0) {
        stored_command = current_records;
        command_seen = true;
    }
    return ExtendedHeaderRead::taken;
}
