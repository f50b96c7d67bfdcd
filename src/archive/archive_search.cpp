// archive_search.cpp -- the program's own file, its image end and the header search.
#include "archive/archive_search.h"

#include "archive/archive_format.h"
#include "archive/current_header.h"
#include "archive/header_record.h"
#include "decode/crc32.h"
#include "dos/image.h"
#include "dos/platform.h"
#include "dos/text.h"

namespace {

// Finds where a program's load image ends and scans onward for a header record whose CRC-32
// matches. locate_image_end leaves the stream at the image's end, and find_archive_header starts
// at whatever position the stream has, so the first can prepare the second. The search overwrites
// the shared header_buffer and crc_register.
bool get16_at(Stream *stream, uint32_t offset, uint16_t &value)
{
    return stream_seek(stream, (int32_t)offset, seek_from_start) && read_le16(stream, value);
}

}  // namespace

void find_own_executable()
{
    if (!own_executable_path(archive_path, archive_path_size))
        text_copy(archive_path, "KOVSFX.EXE", archive_path_size);
}

bool locate_image_end(Stream *stream, ImageEnd &image)
{
    bool complete = true;
    if (native_image_end(stream, image.end, complete)) {
        if (!complete)
            return false;
        image.bound_origin = image.end;
    } else {
        // MZ: offset 2 is the byte count of the last page, offset 4 the page count. A
        // last-page count of 0 is not special: the search passes over that page.
        uint16_t last_page_bytes, pages;
        if (!get16_at(stream, 2, last_page_bytes) || !read_le16(stream, pages))
            return false;
        // The page count includes the partly filled last page: 3 pages with 100 bytes in the last
        // give 2 * 512 + 100 = 1124.
        image.end = ((uint32_t)pages - 1u) * 512u + last_page_bytes;
        image.bound_origin = 0;
    }
    stream_seek(stream, (int32_t)image.end, seek_from_start);
    return true;
}

int32_t find_archive_header(Stream *stream, uint32_t end)
{
    uint32_t position = (uint32_t)stream_tell(stream);
    // end bounds only where a record may start; its body may run past it.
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
            // Only the 0x60 is used up, so in 60 60 EA the second 60 is still tried as a start.
            stream_seek(stream, (int32_t)position, seek_from_start);
            continue;
        }
        uint32_t candidate = position - 1u;
        uint16_t size;
        if (!read_le16(stream, size))
            return search_short_read;
        if (size <= max_basic_header_size) {
            crc_register = crc32_preset;
            uint16_t got = stream_read(stream, header_buffer, size);
            crc32_update(header_buffer, got);
            uint32_t check;
            if (!read_le32(stream, check))
                return search_short_read;
            if (check == ~crc_register) {
                stream_seek(stream, (int32_t)candidate, seek_from_start);
                return (int32_t)candidate;
            }
        }
        // Resumes one byte after the false 0x60, not after its claimed size, because the real
        // header may lie within those bytes.
        stream_seek(stream, (int32_t)position, seek_from_start);
    }
    return search_not_found;
}
