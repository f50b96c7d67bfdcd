// extended_headers_linux.cpp -- reading the extended headers of ours on Linux: the
// Unix mode and link of a member, the command of an installer.
#include "archive/extended_headers.h"

#include "decode/crc32.h"
#include "dos/linux_options.h"
#include "dos/unix_entries.h"

ExtendedRecords stored_command;

namespace {

uint8_t extended_data[max_extended_header_size + 4];  // the data, then its check value
bool command_seen;

}  // namespace

void begin_linux_records()
{
    clear_extended_records(current_records);
    set_member_mode(false, 0);
}

ExtendedHeaderRead take_linux_extended_header(Stream *stream, uint16_t size, bool main_header)
{
    if (size > max_extended_header_size)
        return ExtendedHeaderRead::passed;
    if (stream_read(stream, extended_data, size + 4) != size + 4)
        return ExtendedHeaderRead::damaged;
    uint32_t check;
    memcpy(&check, extended_data + size, 4);  // little-endian, as both targets are
    if (size < 2 || extended_data[0] != extended_signature[0] || extended_data[1] != extended_signature[1])
        return ExtendedHeaderRead::taken;  // another writer's: its content is not ours to read
    crc_register = crc32_preset;
    crc32_update(extended_data, size);
    if (check != ~crc_register || parse_extended_header(extended_data, size, current_records) != ExtendedParse::taken)
        return ExtendedHeaderRead::damaged;
    set_member_mode(current_records.has_mode, current_records.mode);
    if (!main_header) {
        current_records.run_word_count = 0;  // a member cannot carry the command
    } else if (!command_seen && current_records.run_word_count > 0) {
        stored_command = current_records;
        command_seen = true;
        keep_stored_command(stored_command.run_words, stored_command.run_word_count);
    }
    return ExtendedHeaderRead::taken;
}
