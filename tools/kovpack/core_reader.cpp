// core_reader.cpp -- kovpack reads archives with the self-extractors' own search and
// record reader.
#include "core_reader.h"
#include "volume_split.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive_search.h"
#include "archive/crc32.h"
#include "archive/current_header.h"
#include "archive/header_record.h"
#include "archive/stamp.h"
#include "dos/file_services.h"
#include "dos/heap.h"
#include "dos/host/host_backend.h"
#include "run/program.h"

// The seam of kovpack: the core's fatal errors (exhausted memory) end the tool.
void fatal_error(Fatal, const char *format, ...)
{
    // Flushed first, so that listing lines already printed come out ahead of the message when both
    // streams go to one place.
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    std::fputs("kovpack: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    // Ends the process without unwinding, so destructors of the callers' local objects do not run.
    // The code is the one list_one returns for a file it can't open or a damaged record.
    std::exit(2);
}

namespace kov {

namespace {

void start_core()
{
    // Guards against a second call, which would allocate the header buffer again.
    static bool started = false;
    if (started)
        return;
    host_start_runtime();
    build_crc32_table();
    // record_name reads this buffer directly, so it has to exist before a record is read.
    header_buffer = static_cast<uint8_t *>(near_alloc(header_buffer_size));
    lfn_mode = true;
    started = true;
}

// The record's name, as the readers show it: cut to 511 characters, '\' separated.
std::string record_name()
{
    uint8_t flags = record_field8(4);
    // The record's first byte is the offset of the name within the header buffer, not a length.
    uint16_t start = record_field8(0);
    uint16_t length = record_text_length(start);
    if (length > name_size - 1u)
        length = name_size - 1u;
    std::string name(reinterpret_cast<const char *>(header_buffer) + start, length);
    // Only a record with this flag has its slashes turned: "a/b" becomes "a\b". Without it, a '/'
    // stays part of the name.
    if (flags & flag_slash_separator)
        for (char &c : name)
            if (c == '/')
                c = '\\';
    return name;
}

std::string stamp_of(uint32_t stamp)
{
    char text[stamp_text_size];
    format_stamp(stamp, text);
    return text;
}

// Reads the next record; false at the end marker. A bad record is reported.
bool next_record(Stream *stream, const std::string &path, int &result)
{
    // A record counts only once its extended headers are passed too; if that fails, it is reported
    // as damaged although its status was good. On success list_one expects the stream to stand at
    // the member's data.
    RecordStatus status = read_header_record(stream);
    if (status == RecordStatus::record && skip_extended_headers(stream))
        return true;
    // The end marker leaves result untouched, which is how the caller tells a normal end from
    // damage: both return false.
    if (status != RecordStatus::end_marker) {
        std::fprintf(stderr, "kovpack: %s: a damaged header record\n", path.c_str());
        result = 2;
    }
    return false;
}

// Lists one file of a set; more tells whether its main header says another follows.
int list_one(const std::string &path, bool &more)
{
    // Cleared before the early returns, so that a failed file can't keep the previous volume's
    // answer.
    more = false;
    Stream *stream = open_stream(path.c_str(), "rb");
    if (stream == nullptr) {
        std::fprintf(stderr, "kovpack: can't open %s\n", path.c_str());
        return 2;
    }
    stream_set_buffer(stream, 8192);
    // Zeroed so that the tests below have defined bytes to compare even if the file is shorter
    // than four.
    uint8_t magic[4] = {0, 0, 0, 0};
    stream_read(stream, magic, 4);
    // The first two bytes of a DOS or Windows program, or of an ELF one.
    bool executable = (magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 0x7F && magic[1] == 'E');
    // A plain archive keeps the end at 0, so the search for its header begins at the start of the
    // file.
    ImageEnd image{0, 0};
    if (!executable || !locate_image_end(stream, image))
        stream_seek(stream, 0, seek_from_start);
    stream_seek(stream, 0, seek_from_end);
    uint32_t length = (uint32_t)stream_tell(stream);
    stream_seek(stream, (int32_t)image.end, seek_from_start);
    int32_t start = find_archive_header(stream, length);
    // A negative offset means no header was found, which has an exit code of its own, 9.
    if (start < 0) {
        std::fprintf(stderr, "kovpack: %s is not an archive\n", path.c_str());
        stream_close(stream);
        return 9;
    }
    int result = 0;
    if (!next_record(stream, path, result)) {
        std::fprintf(stderr, "kovpack: %s has no main header\n", path.c_str());
        stream_close(stream);
        return 2;
    }
    uint8_t main_flags = record_field8(4);
    // In the main header this flag announces another volume; in a member's header, tested below,
    // it says that the member itself continues there.
    more = (main_flags & flag_volume) != 0;
    // Only the low four bits of the version field are shown: 0x0102 prints as 2. The strings from
    // stamp_of are temporaries that last until printf returns.
    std::printf("archive at offset %ld, created %s, encryption version %u%s%s\n", (long)start,
                stamp_of(record_field32(8)).c_str(), unsigned(record_field16(28) & 0x0F),
                (main_flags & flag_secured) ? ", secured" : "",
                (main_flags & flag_volume) ? ", continues in another volume" : "");
    std::printf("%-32s %10s %10s %6s %4s %-8s %-19s\n", "name", "original", "compressed", "method", "type", "crc",
                "stamp");
    unsigned count = 0;
    // Damage ends the loop just as the end marker does; the count so far is still printed, and
    // result carries the 2 to the caller.
    while (next_record(stream, path, result)) {
        uint32_t compressed = record_field32(12);
        std::printf("%-32s %10ld %10ld %6u %4u %08lX %s%s\n", record_name().c_str(), (long)record_field32(16),
                    (long)compressed, unsigned(record_field8(5)), unsigned(record_field8(6)),
                    (unsigned long)record_field32(20), stamp_of(record_field32(8)).c_str(),
                    (record_field8(4) & flag_garbled) ? " garbled" : "");
        if (record_field8(4) & flag_extended_position)
            std::printf("  continued at position %lu\n", (unsigned long)record_field32(30));
        if (record_field8(4) & flag_volume)
            std::printf("  continues in the next volume\n");
        // Steps over the packed data, so that the next read begins at the following header.
        stream_seek(stream, (int32_t)compressed, seek_from_current);
        ++count;
    }
    std::printf("%u member(s)\n", count);
    stream_close(stream);
    return result;
}

}  // namespace

int list_archive(const std::string &path)
{
    start_core();
    // A set is read volume by volume, for as long as each says another follows.
    std::string name = path;
    bool more = false;
    int result = list_one(name, more);
    // Counting starts at 2 because the first file is already listed. Each name is derived from the
    // one before, and the first failure, such as a volume that can't be opened, ends the set and
    // becomes the exit code.
    for (unsigned volume = 2; result == 0 && more; ++volume) {
        name = next_volume_name(name);
        std::printf("\nvolume %u: %s\n", volume, name.c_str());
        result = list_one(name, more);
    }
    return result;
}

}  // namespace kov
