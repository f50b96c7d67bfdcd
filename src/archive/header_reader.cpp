// header_reader.cpp -- the full self-extractor's header search and record reader.
#include "archive/header_reader.h"

#include "archive/archive_search.h"
#include "dos/file_services.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "full/options.h"
#include "run/program.h"

namespace full {

// Finds, reads and decodes header records. read_header searches with search_archive_header only in
// recover modes 1 and 2, then takes one record through read_header_record and fills header,
// name_buffer and comment_buffer from header_buffer. A main header also fills main_header, whose
// alternate_names decides how later member records are decoded. Read failures end the run through
// fatal_error instead of being returned, and search_limit keeps the measured end of the search
// between calls.
uint32_t search_limit;

namespace {

const char *const read_failure = "Can't read file or unexpected end of file";

}  // namespace

uint8_t read_byte(Stream *stream)
{
    int byte = stream_get(stream);
    if (byte < 0)
        fatal_error(Fatal::failure, read_failure);
    return (uint8_t)byte;
}

uint16_t read_u16(Stream *stream)
{
    uint16_t low = read_byte(stream);
    // The low byte is read in a statement of its own, which fixes the order of the two reads:
    // bytes 0x60 0xEA give 0xEA60.
    return (uint16_t)(low | (read_byte(stream) << 8));
}

int32_t search_archive_header(Stream *stream, uint32_t bound_origin, bool unlimited)
{
    // Measured once and then reused, so another archive file needs search_limit set back to 0. The
    // position is restored because the search starts from where the caller stood.
    if (search_limit == 0) {
        int32_t position = stream_tell(stream);
        stream_seek(stream, 0, seek_from_end);
        uint32_t length = (uint32_t)stream_tell(stream);
        // A file too short for a record leaves the limit at 0: nothing to search.
        search_limit = length > 2u ? length - 2u : 0u;
        stream_seek(stream, position, seek_from_start);
    }
    uint32_t end = search_limit;
    // With a bound_origin of 5000 the initial search ends at 105000, or at search_limit if that
    // comes sooner.
    if (!unlimited && end > bound_origin + initial_search_span)
        end = bound_origin + initial_search_span;
    int32_t found = find_archive_header(stream, end);
    if (found == search_short_read)
        fatal_error(Fatal::failure, read_failure);
    return found;
}

bool read_header(bool main, Stream *stream, const char *archive_name)
{
    poll_break();
    // Mode 3 (-r2 after -&s) only keeps damaged output: its headers are read as
    // without recovery.
    if (options.recover_mode == 1 || options.recover_mode == 2) {
        if (options.recover_mode == 1) {
            int32_t remembered = stream_tell(stream);
            if (read_u16(stream) == header_id && read_u16(stream) == 0)
                return false;
            stream_seek(stream, remembered, seek_from_start);
        }
        if (search_archive_header(stream, 0, true) < 0)
            fatal_error(Fatal::failure, "Bad header");
    }
    switch (read_header_record(stream)) {
    case RecordStatus::record:
        break;
    case RecordStatus::end_marker:
        return false;
    case RecordStatus::bad_signature:
        if (main)
            fatal_error(Fatal::not_an_archive, "%s is not an KOV archive", archive_name);
        fatal_error(Fatal::failure, "Bad header");
    case RecordStatus::too_large:
        fatal_error(Fatal::failure, "Bad header");
    case RecordStatus::short_read:
        fatal_error(Fatal::failure, read_failure);
    case RecordStatus::bad_crc:
        fatal_error(Fatal::header_crc, "Header CRC error!");
    }

    read_fixed_fields(header);
    header.host_data = record_field16(28);
    header.has_extended_position = (header.flags & flag_extended_position) ? 1 : 0;
    header.extended_file_position = header.has_extended_position ? record_field32(30) : 0;
    // The name field starts at first_header_size, the comment field after its zero.
    uint16_t name_start = header.first_header_size;
    uint16_t name_length = record_text_length(name_start);
    uint16_t comment_start = (uint16_t)(name_start + name_length + 1u);
    uint16_t comment_length = record_text_length(comment_start);
    if (!main && lfn_mode && main_header.alternate_names) {
        uint16_t start = name_start, length = name_length;
        name_start = comment_start;
        name_length = comment_length;
        comment_start = start;
        comment_length = length;
    }
    if (name_length > name_size - 1u)
        name_length = name_size - 1u;
    if (comment_length > comment_size - 1u)
        comment_length = comment_size - 1u;
    if (name_length > 0)
        memcpy(name_buffer, header_buffer + name_start, name_length);
    name_buffer[name_length] = '\0';

    bool dos_like = dos_like_host(header.host_os);
    for (uint16_t i = 0; i < name_length; ++i) {
        if (!dos_like && header.file_type == type_text)
            name_buffer[i] = (char)(name_buffer[i] & 0x7F);
        if ((header.flags & flag_slash_separator) && name_buffer[i] == '/')
            name_buffer[i] = '\\';
    }
    if (dos_like) {
        header.entry_name_position = 0;
        for (uint16_t i = 0; i < name_length; ++i)
            if (name_buffer[i] == '\\' || name_buffer[i] == '/' || name_buffer[i] == ':')
                header.entry_name_position = (uint16_t)(i + 1u);
    } else if (header.entry_name_position > name_length) {
        header.entry_name_position = name_length;  // a stored offset past the name
    }

    for (uint16_t i = 0; i < comment_length; ++i) {
        uint8_t c = header_buffer[comment_start + i];
        far_put8(comment_buffer, i, dos_like ? c : (uint8_t)(c & 0x7F));
    }
    far_put8(comment_buffer, comment_length, 0);

    if (main) {
        main_header.encryption_version = header.host_data & 0x0Fu;
        main_header.more_volumes = (header.flags & flag_volume) ? 1 : 0;
        main_header.modified_stamp = (uint32_t)header.compressed_size;
        if (header.flags & flag_secured) {
            main_header.secured = 1;
            main_header.envelope_position = header.file_crc;
        }
        if (header.flags & flag_alternate_names)
            main_header.alternate_names = 1;
    } else {
        header.continues_next_volume = (header.flags & flag_volume) ? 1 : 0;
    }

    if (!skip_extended_headers(stream))
        fatal_error(Fatal::failure, read_failure);
    return true;
}

}  // namespace full
