// archive_search.cpp -- the program's own file, its image end and the header search.
#include "archive/archive_search.h"

#include "archive/archive_format.h"
#include "archive/crc32.h"
#include "archive/current_header.h"
#include "archive/header_record.h"
#include "dos/platform.h"
#include "dos/text.h"

namespace {

constexpr uint8_t elf_magic[4] = {0x7F, 'E', 'L', 'F'};

// Little-endian reads that say whether the bytes were there.
bool get16(Stream *stream, uint16_t &value)
{
    int low = stream_get(stream);
    int high = stream_get(stream);
    value = (uint16_t)(low | (high << 8));
    return high >= 0 && low >= 0;
}

bool get32(Stream *stream, uint32_t &value)
{
    uint16_t low, high;
    bool complete = get16(stream, low) && get16(stream, high);
    value = low | ((uint32_t)high << 16);
    return complete;
}

bool get16_at(Stream *stream, uint32_t offset, uint16_t &value)
{
    return stream_seek(stream, (int32_t)offset, seek_from_start) && get16(stream, value);
}

bool get32_at(Stream *stream, uint32_t offset, uint32_t &value)
{
    return stream_seek(stream, (int32_t)offset, seek_from_start) && get32(stream, value);
}

// Where the fields of an ELF header lie, by class (32 or 64 bits).
struct ElfLayout {
    uint8_t program_table, section_table, program_entry;  // offsets in the ELF header
    uint8_t segment_offset, segment_size;                 // offsets in a program header
};
const ElfLayout elf32 = {0x1C, 0x20, 0x2A, 4, 16};
const ElfLayout elf64 = {0x20, 0x28, 0x36, 8, 32};

// End of an ELF image: the larger of the section-header table's end and the end of
// the last program segment (their offsets are read as 32-bit numbers).
bool elf_image_end(Stream *stream, uint32_t &end)
{
    int file_class = (stream_seek(stream, 4, seek_from_start)) ? stream_get(stream) : -1;
    const ElfLayout &layout = file_class == 2 ? elf64 : elf32;
    uint32_t program_table, section_table;
    uint16_t program_entry, program_count, section_entry, section_count;
    if (!get32_at(stream, layout.program_table, program_table) ||
        !get32_at(stream, layout.section_table, section_table) ||
        !get16_at(stream, layout.program_entry, program_entry) || !get16(stream, program_count) ||
        !get16(stream, section_entry) || !get16(stream, section_count))
        return false;
    end = section_table + (uint32_t)section_entry * section_count;
    for (uint16_t i = 0; i < program_count; ++i) {
        uint32_t entry = program_table + (uint32_t)i * program_entry;
        uint32_t offset, size;
        if (!get32_at(stream, entry + layout.segment_offset, offset) ||
            !get32_at(stream, entry + layout.segment_size, size))
            return false;
        if (offset + size > end)
            end = offset + size;
    }
    return true;
}

}  // namespace

void find_own_executable()
{
    if (!own_executable_path(archive_path, archive_path_size))
        text_copy(archive_path, "KOVSFX.EXE", archive_path_size);
}

bool locate_image_end(Stream *stream, ImageEnd &image)
{
    stream_seek(stream, 0, seek_from_start);
    uint8_t magic[4] = {0, 0, 0, 0};
    stream_read(stream, magic, sizeof magic);
    if (memcmp(magic, elf_magic, sizeof magic) == 0) {
        if (!elf_image_end(stream, image.end))
            return false;
        image.bound_origin = image.end;
    } else {
        // MZ: offset 2 is the byte count of the last page, offset 4 the page count. A
        // last-page count of 0 is not special: the search passes over that page.
        uint16_t last_page_bytes, pages;
        if (!get16_at(stream, 2, last_page_bytes) || !get16(stream, pages))
            return false;
        image.end = ((uint32_t)pages - 1u) * 512u + last_page_bytes;
        image.bound_origin = 0;
    }
    stream_seek(stream, (int32_t)image.end, seek_from_start);
    return true;
}

int32_t find_archive_header(Stream *stream, uint32_t end)
{
    uint32_t position = (uint32_t)stream_tell(stream);
    while (position < end) {
        int byte = stream_get(stream);
        if (byte < 0)
            return search_short_read;
        ++position;
        if (byte != header_id_low)
            continue;
        int next = stream_get(stream);
        if (next < 0)
            return search_short_read;
        if (next != header_id_high) {
            stream_seek(stream, (int32_t)position, seek_from_start);
            continue;
        }
        uint32_t candidate = position - 1u;
        uint16_t size;
        if (!get16(stream, size))
            return search_short_read;
        if (size <= max_basic_header_size) {
            crc_register = crc32_preset;
            uint16_t got = stream_read(stream, header_buffer, size);
            crc32_update(header_buffer, got);
            uint32_t check;
            if (!get32(stream, check))
                return search_short_read;
            if (check == ~crc_register) {
                stream_seek(stream, (int32_t)candidate, seek_from_start);
                return (int32_t)candidate;
            }
        }
        stream_seek(stream, (int32_t)position, seek_from_start);
    }
    return search_not_found;
}
