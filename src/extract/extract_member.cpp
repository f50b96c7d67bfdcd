// extract_member.cpp -- placeholder until extraction is built: members are refused.
#include "extract_member.h"

#include "../archive/header_reader.h"
#include "../dos/file_services.h"
#include "../dos/format.h"
#include "../dos/heap.h"
#include "../full/driver.h"

Stream *output_file;

namespace {
constexpr uint16_t skip_read_limit = 4096;
}

void skip_member_data()
{
    if (header.compressed_size == 0)
        return;
    if (header.compressed_size < (int32_t)skip_read_limit) {
        uint8_t *scratch = static_cast<uint8_t *>(alloc_near(skip_read_limit));
        stream_read(archive_file, scratch, (uint16_t)header.compressed_size);
        near_release(scratch);
    } else {
        stream_seek(archive_file, header.compressed_size, seek_from_current);
    }
}

void skip_member()
{
    print("Skipped %s\n", name_buffer);
    skip_member_data();
}

const char *display_name(const char *path) { return path; }

int extract_member()
{
    print_text("Extraction not built yet, ");
    skip_member();
    return 0;
}

int test_member()
{
    print_text("Testing not built yet, ");
    skip_member();
    return 0;
}

void discard_partial_output(const char *path) { delete_file(path); }
