// compact_reader.cpp -- the archive behind KOVSFX's image, its headers, and member
// selection.
#include "compact/compact_reader.h"

#include "archive/archive_search.h"
#include "archive/current_header.h"
#include "archive/header_record.h"
#include "compact/compact_options.h"
#include "compact/compact_run.h"
#include "dos/heap.h"
#include "dos/text.h"
#include "extract/names.h"
#include "run/memory.h"
#include "run/program.h"

namespace compact {

namespace {

// The archive must start this far into the file (past an ELF host image's end).
constexpr uint32_t search_bound = 30000;
const char *const damaged_file = "Can't read file!  Damaged file?";

[[noreturn]] void bad_header() { fatal_error(Fatal::failure, "Bad archive header"); }

// Length of a pattern's path part: up to and including its last '\' or ':'.
uint16_t pattern_path_length(const char *pattern)
{
    uint16_t length = 0;
    for (uint16_t i = 0; pattern[i] != '\0'; ++i)
        if (pattern[i] == '\\' || pattern[i] == ':')
            length = (uint16_t)(i + 1u);
    return length;
}

// A character of the basic header's texts: bit 7 is cleared for every host but MS-DOS.
uint8_t text_character(uint16_t at)
{
    uint8_t c = header_buffer[at];
    return header.host_os != host_ms_dos ? (uint8_t)(c & 0x7F) : c;
}

// The length of the text at start, cut to size - 1 characters.
uint16_t text_length(uint16_t start, uint16_t size)
{
    uint16_t length = record_text_length(start);
    return length > size - 1u ? (uint16_t)(size - 1u) : length;
}

}  // namespace

void scan_for_archive()
{
    ImageEnd image;
    if (!locate_image_end(archive_file, image))
        fatal_error(Fatal::failure, damaged_file);
    int32_t found = find_archive_header(archive_file, image.bound_origin + search_bound);
    if (found == search_short_read)
        fatal_error(Fatal::failure, damaged_file);
    // Nothing below the bound: the archive is not there, even one that starts at it.
    if (found == search_not_found)
        bad_header();
}

bool read_next_header(bool main)
{
    switch (read_header_record(archive_file)) {
    case RecordStatus::record:
        break;
    case RecordStatus::end_marker:
        return false;
    case RecordStatus::bad_signature:
    case RecordStatus::too_large:
        bad_header();
    case RecordStatus::short_read:
        fatal_error(Fatal::failure, damaged_file);
    case RecordStatus::bad_crc:
        fatal_error(Fatal::header_crc, "Header data error");
    }
    read_fixed_fields(header);
    header.host_data = 0;
    header.extended_file_position = 0;

    uint16_t name_start = header.first_header_size;
    uint16_t name_length = text_length(name_start, name_size);
    for (uint16_t i = 0; i < name_length; ++i)
        name_buffer[i] = (char)text_character((uint16_t)(name_start + i));
    name_buffer[name_length] = '\0';
    uint16_t comment_start = (uint16_t)(name_start + record_text_length(name_start) + 1u);
    uint16_t comment_length = text_length(comment_start, comment_size);
    for (uint16_t i = 0; i < comment_length; ++i)
        far_put8(comment_buffer, i, text_character((uint16_t)(comment_start + i)));
    far_put8(comment_buffer, comment_length, 0);
    if (header.flags & flag_slash_separator)
        for (char *p = name_buffer; *p != '\0'; ++p)
            if (*p == '/')
                *p = '\\';
    // The stored position, kept inside the name (a hostile one could point past it).
    run.name_part = name_buffer + (header.entry_name_position < name_length ? header.entry_name_position : name_length);
    if (main && (header.flags & flag_secured)) {
        run.secured = true;
        run.envelope_position = header.file_crc;
    }
    if (!skip_extended_headers(archive_file))
        fatal_error(Fatal::failure, damaged_file);
    return true;
}

void skip_member_data()
{
    if (header.compressed_size != 0)
        stream_seek(archive_file, header.compressed_size, seek_from_current);
}

void add_pattern(const char *pattern)
{
    for (uint8_t i = 0; i < run.pattern_count; ++i)
        if (strcmp(run.patterns[i], pattern) == 0)
            return;
    size_t length = strlen(pattern);
    char *copy = length < 0xFFFFu ? static_cast<char *>(near_alloc((uint16_t)(length + 1u))) : nullptr;
    if (copy == nullptr)
        fatal_error(Fatal::out_of_memory, "Out of memory");
    memcpy(copy, pattern, length + 1u);
    run.patterns[run.pattern_count++] = copy;
}

uint16_t match_member()
{
    uint16_t stored_path = (uint16_t)(run.name_part - name_buffer);
    for (uint8_t i = 0; i < run.pattern_count; ++i) {
        const char *pattern = run.patterns[i];
        uint16_t path = pattern_path_length(pattern);
        bool path_matches = path == 0 && !switch_set(match_pathname)
                                ? true
                                : path == stored_path && memcmp(pattern, name_buffer, path) == 0;
        if (path_matches && wildcard_match(run.name_part, pattern + path))
            return (uint16_t)(i + 1u);
    }
    return 0;
}

}  // namespace compact
