// header_reader.cpp -- the archive locator and the header record reader.
//
// A basic header is N bytes in header_buffer. Every field, name and comment is
// taken from inside those N bytes only: a field past N reads as 0, and a name or
// comment without its zero ends at N.
#include "archive/header_reader.h"

#include "dos/file_services.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "run/program.h"
#include "full/options.h"
#include "archive/crc32.h"

FileHeader header;
MainHeader main_header;
char *archive_path;
uint8_t *header_buffer;
char name_buffer[name_size];
FarPtr comment_buffer;
uint32_t search_limit;
Stream *archive_file;

namespace {

const char *const read_failure = "Can't read file or unexpected end of file";
constexpr uint8_t elf_magic[4] = {0x7F, 'E', 'L', 'F'};

// Offset the initial search span counts from: 0 for an MZ image and for a volume
// file (an absolute bound), the image end for an ELF host stub. Set by
// locate_image_end for the one search that follows it.
uint32_t search_origin;

uint16_t basic_size;  // N of the record in header_buffer

uint8_t field8(uint16_t offset) { return offset < basic_size ? header_buffer[offset] : 0; }

uint16_t field16(uint16_t offset) { return (uint16_t)(field8(offset) | (field8(offset + 1u) << 8)); }

uint32_t field32(uint16_t offset) { return field16(offset) | ((uint32_t)field16(offset + 2u) << 16); }

// Length of the zero-terminated text at offset, stopping at the record's end.
uint16_t text_length_at(uint16_t offset)
{
    uint16_t length = 0;
    while (offset + length < basic_size && header_buffer[offset + length] != 0)
        ++length;
    return length;
}

uint32_t read_u32_at(Stream *stream, uint32_t offset)
{
    stream_seek(stream, (int32_t)offset, seek_from_start);
    return read_u32(stream);
}

uint16_t read_u16_at(Stream *stream, uint32_t offset)
{
    stream_seek(stream, (int32_t)offset, seek_from_start);
    return read_u16(stream);
}

// End of an ELF image: the larger of the section-header table's end and the end of
// the last program segment.
uint32_t elf_image_end(Stream *stream)
{
    stream_seek(stream, 4, seek_from_start);
    bool wide = read_byte(stream) == 2;  // ELFCLASS64
    uint32_t end = 0;
    if (wide) {
        uint32_t program_table = read_u32_at(stream, 0x20);
        uint32_t section_table = read_u32_at(stream, 0x28);
        uint16_t program_entry = read_u16_at(stream, 0x36);
        uint16_t program_count = read_u16(stream);
        uint16_t section_entry = read_u16(stream);
        uint16_t section_count = read_u16(stream);
        end = section_table + (uint32_t)section_entry * section_count;
        for (uint16_t i = 0; i < program_count; ++i) {
            uint32_t entry = program_table + (uint32_t)i * program_entry;
            uint32_t segment_end = read_u32_at(stream, entry + 8) + read_u32_at(stream, entry + 32);
            if (segment_end > end)
                end = segment_end;
        }
    } else {
        uint32_t program_table = read_u32_at(stream, 0x1C);
        uint32_t section_table = read_u32_at(stream, 0x20);
        uint16_t program_entry = read_u16_at(stream, 0x2A);
        uint16_t program_count = read_u16(stream);
        uint16_t section_entry = read_u16(stream);
        uint16_t section_count = read_u16(stream);
        end = section_table + (uint32_t)section_entry * section_count;
        for (uint16_t i = 0; i < program_count; ++i) {
            uint32_t entry = program_table + (uint32_t)i * program_entry;
            uint32_t segment_end = read_u32_at(stream, entry + 4) + read_u32_at(stream, entry + 16);
            if (segment_end > end)
                end = segment_end;
        }
    }
    return end;
}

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
    return (uint16_t)(low | (read_byte(stream) << 8));
}

uint32_t read_u32(Stream *stream)
{
    uint32_t low = read_u16(stream);
    return low | ((uint32_t)read_u16(stream) << 16);
}

uint16_t read_with_crc(void *buffer, uint16_t count, Stream *stream)
{
    uint16_t got = stream_read(stream, buffer, count);
    crc32_update(buffer, got);
    return got;
}

void poll_break() { poll_keyboard(); }

void find_own_executable()
{
    if (!own_executable_path(archive_path, archive_path_size))
        text_copy(archive_path, "KOVSFX.EXE", archive_path_size);
}

void locate_image_end(Stream *stream)
{
    stream_seek(stream, 0, seek_from_start);
    uint8_t magic[4] = {0, 0, 0, 0};
    stream_read(stream, magic, sizeof magic);
    uint32_t image_end;
    if (memcmp(magic, elf_magic, sizeof magic) == 0) {
        image_end = elf_image_end(stream);
        search_origin = image_end;
    } else {
        // MZ: offset 2 is the byte count of the last page, offset 4 the page count. A
        // last-page count of 0 is not special: the search passes over that page.
        uint16_t last_page_bytes = read_u16_at(stream, 2);
        uint16_t pages = read_u16(stream);
        image_end = ((uint32_t)pages - 1u) * 512u + last_page_bytes;
        search_origin = 0;
    }
    stream_seek(stream, (int32_t)image_end, seek_from_start);
}

int32_t find_archive_header(Stream *stream, bool unlimited)
{
    uint32_t position = (uint32_t)stream_tell(stream);
    uint32_t origin = search_origin;
    search_origin = 0;
    if (search_limit == 0) {
        stream_seek(stream, 0, seek_from_end);
        uint32_t length = (uint32_t)stream_tell(stream);
        // A file too short for a record leaves the limit at 0: nothing to search.
        search_limit = length > 2u ? length - 2u : 0u;
        stream_seek(stream, (int32_t)position, seek_from_start);
    }
    uint32_t end = search_limit;
    if (!unlimited && end > origin + initial_search_span)
        end = origin + initial_search_span;
    while (position < end) {
        int byte = stream_get(stream);
        if (byte < 0)
            fatal_error(Fatal::failure, read_failure);
        ++position;
        if (byte != header_id_low)
            continue;
        int next = stream_get(stream);
        if (next < 0)
            fatal_error(Fatal::failure, read_failure);
        if (next != header_id_high) {
            stream_seek(stream, (int32_t)position, seek_from_start);
            continue;
        }
        uint32_t candidate = position - 1u;
        uint16_t size = read_u16(stream);
        if (size <= max_basic_header_size) {
            crc_register = crc32_preset;
            read_with_crc(header_buffer, size, stream);
            if (read_u32(stream) == ~crc_register) {
                stream_seek(stream, (int32_t)candidate, seek_from_start);
                return (int32_t)candidate;
            }
        }
        stream_seek(stream, (int32_t)position, seek_from_start);
    }
    return -1;
}

int read_header(bool main, Stream *stream, const char *archive_name)
{
    poll_break();
    if (options.recover_mode != 0) {
        if (options.recover_mode == 1) {
            int32_t remembered = stream_tell(stream);
            if (read_u16(stream) == header_id && read_u16(stream) == 0)
                return 0;
            stream_seek(stream, remembered, seek_from_start);
        }
        if (find_archive_header(stream, true) < 0)
            fatal_error(Fatal::failure, "Bad header");
    }
    if (read_u16(stream) != header_id) {
        if (main)
            fatal_error(Fatal::not_an_archive, "%s is not an KOV archive", archive_name);
        fatal_error(Fatal::failure, "Bad header");
    }
    basic_size = read_u16(stream);
    if (basic_size == 0)
        return 0;
    if (basic_size > max_basic_header_size)
        fatal_error(Fatal::failure, "Bad header");
    crc_register = crc32_preset;
    uint16_t got = read_with_crc(header_buffer, basic_size, stream);
    if (got < basic_size)
        fatal_error(Fatal::failure, read_failure);
    if (read_u32(stream) != ~crc_register)
        fatal_error(Fatal::header_crc, "Header CRC error!");

    header.first_header_size = field8(0);
    header.archiver_version = field8(1);
    header.min_version_to_extract = field8(2);
    header.host_os = field8(3);
    header.flags = field8(4);
    header.method = field8(5);
    header.file_type = field8(6);
    header.password_modifier = field8(7);
    header.stamp = field32(8);
    header.compressed_size = (int32_t)field32(12);
    header.original_size = (int32_t)field32(16);
    header.file_crc = field32(20);
    header.entry_name_position = field16(24);
    header.file_attributes = field16(26);
    header.host_data = field16(28);
    header.has_extended_position = (header.flags & flag_extended_position) ? 1 : 0;
    header.extended_file_position = header.has_extended_position ? field32(30) : 0;
    header.garbled = (header.flags & flag_garbled) ? 1 : 0;

    // The name field starts at first_header_size, the comment field after its zero.
    uint16_t name_start = header.first_header_size;
    uint16_t name_length = text_length_at(name_start);
    uint16_t comment_start = (uint16_t)(name_start + name_length + 1u);
    uint16_t comment_length = text_length_at(comment_start);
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

    for (uint16_t size = read_u16(stream); size != 0; size = read_u16(stream))
        stream_seek(stream, (int32_t)size + 4, seek_from_current);
    return 1;
}
