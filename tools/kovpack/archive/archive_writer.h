// archive_writer.h -- builds archives byte by byte, with every field of the format
// under the caller's control (kovpack and the tests use it).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace kov {

using Bytes = std::vector<uint8_t>;

// Header flag bits, file types and hosts: the core's, under the library's namespace.
using ::flag_garbled;
using ::flag_volume;
using ::flag_extended_position;
using ::flag_slash_separator;
using ::flag_backup;
using ::flag_secured;
using ::flag_alternate_names;
using ::type_binary;
using ::type_text;
using ::type_comment_header;
using ::type_directory;
using ::type_volume_label;
using ::host_ms_dos;
using ::host_unix;
using ::host_win95;

// A DOS date-time: time word low, date word high.
constexpr uint32_t dos_stamp(int year, int month, int day, int hour, int minute, int second)
{
    uint32_t date = (uint32_t(year - 1980) << 9) | (uint32_t(month) << 5) | uint32_t(day);
    uint32_t time = (uint32_t(hour) << 11) | (uint32_t(minute) << 5) | uint32_t(second / 2);
    return (date << 16) | time;
}
uint32_t crc32_of(const Bytes &data);
uint32_t crc32_of(const uint8_t *data, size_t size, uint32_t preset = 0xFFFFFFFFu);  // not complemented

// The main header of an archive.
struct MainHeaderSpec {
    std::string name = "ARCHIVE.KOV";
    std::string comment;
    uint8_t archiver_version = 6;
    uint8_t min_version_to_extract = 1;
    uint8_t host_os = host_ms_dos;
    uint8_t flags = 0;
    uint32_t created = dos_stamp(1997, 11, 16, 12, 0, 0);
    uint32_t modified = dos_stamp(1997, 11, 16, 12, 0, 0);
    uint32_t archive_size = 0;
    uint32_t envelope_position = 0;  // the file_crc slot
    uint16_t envelope_length = 0;    // the attributes slot
    uint16_t host_data = 0;          // bits 0-3: encryption version
    std::vector<Bytes> extended_headers;
};

// One member. Fields left unset are derived from the data and the name.
struct MemberSpec {
    std::string name;
    std::string comment;
    Bytes data;  // the bytes stored after the header (compressed/garbled as given)
    uint8_t archiver_version = 6;
    uint8_t min_version_to_extract = 1;
    uint8_t host_os = host_ms_dos;
    uint8_t flags = 0;
    uint8_t method = 0;
    uint8_t file_type = type_binary;
    uint8_t password_modifier = 0;
    uint32_t stamp = dos_stamp(1997, 11, 16, 12, 0, 0);
    uint16_t file_attributes = 0x20;
    uint16_t host_data = 0;
    std::optional<uint32_t> compressed_size;  // default: data.size()
    std::optional<uint32_t> original_size;    // default: data.size()
    std::optional<uint32_t> file_crc;         // default: CRC-32 of data
    std::optional<uint16_t> entry_name_position;  // default: after the last '\', '/' or ':'
    std::optional<uint32_t> extended_file_position;  // present when flag 0x08 is set
    std::optional<uint8_t> first_header_size;     // default: 30, or 34 with flag 0x08
    std::vector<Bytes> extended_headers;
    std::optional<uint32_t> header_crc;           // default: the right one
};

// The basic header bytes of a record (without id, size and CRC).
Bytes basic_header(const MemberSpec &member);
Bytes basic_header(const MainHeaderSpec &main);
// A whole record: id, size, basic header, CRC, extended headers and their end.
Bytes header_record(const Bytes &basic, const std::vector<Bytes> &extended = {},
                    std::optional<uint32_t> header_crc = std::nullopt);

class ArchiveBuilder {
public:
    explicit ArchiveBuilder(MainHeaderSpec main = {});
    ArchiveBuilder &add(const MemberSpec &member);
    // Raw bytes in the stream, for damaged archives.
    ArchiveBuilder &add_raw(const Bytes &bytes);
    // The archive with its end marker (and anything appended after it).
    Bytes finish(const Bytes &after_end = {}) const;

    MainHeaderSpec main;

private:
    Bytes body_;
};

// A stored member of file content; text members keep their bytes as given.
MemberSpec stored_member(const std::string &name, const Bytes &content, uint32_t stamp = dos_stamp(1997, 11, 16, 12, 0, 0));
// Applies the built-in garble (encryption version 1) to data in place.
void garble(Bytes &data, const std::string &password, uint8_t modifier);

Bytes to_bytes(const std::string &text);

}  // namespace kov
