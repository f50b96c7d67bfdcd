// host_image.cpp -- where an ELF image ends, for self-extractors built for Linux.
#include "dos/image.h"
#include "dos/stream.h"
#include "dos/text.h"

namespace {

constexpr uint8_t elf_magic[4] = {0x7F, 'E', 'L', 'F'};

// The next field, little-endian as the host is.
template <typename Field> bool get_next(Stream *stream, Field &value)
{
    return stream_read(stream, &value, sizeof value) == sizeof value;
}

template <typename Field> bool get_at(Stream *stream, uint32_t offset, Field &value)
{
    return stream_seek(stream, (int32_t)offset, seek_from_start) && get_next(stream, value);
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
    if (!get_at(stream, layout.program_table, program_table) || !get_at(stream, layout.section_table, section_table) ||
        !get_at(stream, layout.program_entry, program_entry) || !get_next(stream, program_count) ||
        !get_next(stream, section_entry) || !get_next(stream, section_count))
        return false;
    end = section_table + (uint32_t)section_entry * section_count;
    for (uint16_t i = 0; i < program_count; ++i) {
        uint32_t entry = program_table + (uint32_t)i * program_entry;
        uint32_t offset, size;
        if (!get_at(stream, entry + layout.segment_offset, offset) || !get_at(stream, entry + layout.segment_size, size))
            return false;
        if (offset + size > end)
            end = offset + size;
    }
    return true;
}

}  // namespace

bool native_image_end(Stream *stream, uint32_t &end, bool &complete)
{
    stream_seek(stream, 0, seek_from_start);
    uint8_t magic[4] = {0, 0, 0, 0};
    stream_read(stream, magic, sizeof magic);
    if (memcmp(magic, elf_magic, sizeof magic) != 0)
        return false;
    complete = elf_image_end(stream, end);
    return true;
}
