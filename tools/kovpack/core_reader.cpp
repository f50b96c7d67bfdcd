// core_reader.cpp -- the core's header reader driven from a host tool.
//
// The reader ends a run through fatal_error and reads its recovery switch from the
// option state; kovpack supplies both.
#include "core_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C++" {
#include "archive/crc32.h"
#include "archive/header_reader.h"
#include "archive/stamp.h"
#include "dos/file_services.h"
#include "dos/heap.h"
#include "dos/host/host_backend.h"
#include "run/memory.h"
#include "run/program.h"
#include "full/options.h"
}

Options options;

void fatal_error(Fatal, const char *format, ...)
{
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    std::fputs("kovpack: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::exit(2);
}

namespace kov {

int list_archive(const std::string &path)
{
    static bool started = false;
    if (!started) {
        host_start_runtime();
        build_crc32_table();
        header_buffer = static_cast<uint8_t *>(near_alloc(max_basic_header_size));
        archive_path = static_cast<char *>(near_alloc(archive_path_size));
        comment_buffer = far_alloc(comment_size);
        started = true;
    }
    lfn_mode = true;
    std::snprintf(archive_path, archive_path_size, "%s", path.c_str());
    archive_file = open_stream(archive_path, "rb");
    if (archive_file == nullptr) {
        std::fprintf(stderr, "kovpack: can't open %s\n", path.c_str());
        return 2;
    }
    stream_set_buffer(archive_file, 8192);
    uint8_t magic[4] = {0, 0, 0, 0};
    stream_read(archive_file, magic, 4);
    bool executable = (magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 0x7F && magic[1] == 'E');
    if (executable)
        locate_image_end(archive_file);
    else
        stream_seek(archive_file, 0, seek_from_start);
    search_limit = 0;
    int32_t start = find_archive_header(archive_file, true);
    if (start < 0) {
        std::fprintf(stderr, "kovpack: %s is not an archive\n", path.c_str());
        stream_close(archive_file);
        return 9;
    }
    stream_seek(archive_file, start, seek_from_start);
    if (read_header(true, archive_file, archive_path) == 0) {
        std::fprintf(stderr, "kovpack: %s has no main header\n", path.c_str());
        return 2;
    }
    char stamp[stamp_text_size];
    format_stamp(header.stamp, stamp);
    std::printf("archive at offset %ld, created %s, encryption version %u%s%s\n", (long)start, stamp,
                unsigned(main_header.encryption_version), main_header.secured ? ", secured" : "",
                main_header.more_volumes ? ", continues in another volume" : "");
    std::printf("%-32s %10s %10s %6s %4s %-8s %-19s\n", "name", "original", "compressed", "method", "type", "crc",
                "stamp");
    unsigned count = 0;
    while (read_header(false, archive_file, archive_path) == 1) {
        format_stamp(header.stamp, stamp);
        std::printf("%-32s %10ld %10ld %6u %4u %08lX %s%s\n", name_buffer, (long)header.original_size,
                    (long)header.compressed_size, unsigned(header.method), unsigned(header.file_type),
                    (unsigned long)header.file_crc, stamp, header.garbled ? " garbled" : "");
        stream_seek(archive_file, header.compressed_size, seek_from_current);
        ++count;
    }
    std::printf("%u member(s)\n", count);
    stream_close(archive_file);
    archive_file = nullptr;
    return 0;
}

}  // namespace kov
