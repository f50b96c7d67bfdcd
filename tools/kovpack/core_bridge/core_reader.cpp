// core_reader.cpp -- the bridge from kovpack to the core's reader and decoder.
#include "core_reader.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "archive/archive_search.h"
#include "archive/current_header.h"
#include "archive/extended_records.h"
#include "archive/header_record.h"
#include "crypt/envelope.h"
#include "crypt/garble.h"
#include "decode/code_tables.h"
#include "decode/crc32.h"
#include "decode/lz_decoder.h"
#include "decode/member_verdict.h"
#include "dos/file_services.h"
#include "dos/heap.h"
#include "dos/host/host_backend.h"
#include "input_file.h"

namespace kov {

namespace {

// Reads archives through the core: open finds the main header, next turns the following header
// record into a MemberHeader, and decode or skip moves the stream past that member's data. One of
// those two must come between calls of next, which expects the stream to stand at a header. During
// decode, compressed bytes come in through member_input and plain bytes leave through deliver,
// which keeps the checksum and the size count before calling the caller's function. The header
// buffer, the member key and the sink pointers are shared by the whole process, so two archives
// must not be decoded at the same time.
constexpr uint16_t archive_buffer_size = 8192;

// start is an offset into header_buffer. A text of limit characters or more is cut to limit - 1,
// matching a core buffer of that size with its terminating zero.
std::string record_text(uint16_t start, uint16_t limit)
{
    uint16_t length = record_text_length(start);
    if (length > limit - 1u)
        length = uint16_t(limit - 1u);
    return std::string(reinterpret_cast<const char *>(header_buffer) + start, length);
}

void to_backslashes(std::string &name)
{
    for (char &c : name)
        if (c == '/')
            c = '\\';
}

std::string read_status_problem(RecordStatus status)
{
    switch (status) {
    case RecordStatus::bad_signature:
    case RecordStatus::too_large:
        return "a damaged header record (bad archive header)";
    case RecordStatus::short_read:
        return "the file ends inside a header record";
    case RecordStatus::bad_crc:
        return "a damaged header record (its CRC-32 does not match)";
    default:
        return "";
    }
}

// The decoder's sink calls plain functions: they reach the caller's through these.
const std::function<bool(const uint8_t *, size_t)> *sink_write;
// Both pointers refer to decode's own parameters, so they are valid only until that call returns.
const std::function<void(uint64_t)> *sink_progress;
bool sink_refused;
uint32_t sink_undelivered;  // the member's original size less the bytes delivered
GarbleKey member_key;

// After a refused write the blocks are still counted and checksummed, just no longer handed on, so
// decoding runs to its end. The count is unsigned: 12 bytes delivered for a declared 10 leave
// 4294967294, not zero, so excess output shows as well as missing output.
void deliver(const uint8_t *block, uint16_t count)
{
    crc32_update(block, count);
    sink_undelivered -= count;
    if (!sink_refused && !(*sink_write)(block, count))
        sink_refused = true;
}
// Going through uint32_t keeps a position past 2 GiB from being sign-extended into a huge 64-bit
// value.
void report(int32_t position) { (*sink_progress)(uint64_t(uint32_t(position))); }
void ungarble(uint8_t *bytes, uint16_t count) { garble_bytes(member_key, bytes, count); }

const MemberSink member_sink = {deliver, report};

}  // namespace

// Runs its work once per process and may be called freely; the CoreArchive constructor and
// check_command_line both do. The runtime is started first because the allocations below depend on
// it.
void start_core()
{
    static bool started = false;
    if (started)
        return;
    host_start_runtime();
    build_crc32_table();
    header_buffer = static_cast<uint8_t *>(near_alloc(header_buffer_size));
    // The decoder's code tables, kept for the process.
    symbol_table = far_alloc(symbol_table_bytes);
    small_table = far_alloc(small_table_bytes);
    lfn_mode = true;
    started = true;
}

bool ArchiveHeader::secured() const { return (flags & flag_secured) != 0; }
bool ArchiveHeader::more_volumes() const { return (flags & flag_volume) != 0; }
bool ArchiveHeader::alternate_names() const { return (flags & flag_alternate_names) != 0; }
bool MemberHeader::garbled() const { return (flags & flag_garbled) != 0; }
bool MemberHeader::continues() const { return (flags & flag_volume) != 0; }
bool MemberHeader::continuation() const { return (flags & flag_extended_position) != 0; }

CoreArchive::CoreArchive() { start_core(); }

CoreArchive::~CoreArchive() { close(); }

// Clearing the pointer makes a repeated call harmless, which matters because both open and the
// destructor call this.
void CoreArchive::close()
{
    if (stream_ != nullptr)
        close_stream(stream_);
    stream_ = nullptr;
    archive_file = nullptr;
}

void CoreArchive::open(const std::string &path)
{
    close();
    // One object may open several volumes in turn, so the old header is dropped; otherwise
    // run_words would grow with each file.
    archive_ = ArchiveHeader{};
    // A FIFO or a device at the name is refused before the core's open could wait on it.
    struct stat info;
    ::close(open_regular_file(path, info));
    stream_ = open_stream(path.c_str(), "rb");
    if (stream_ == nullptr)
        throw std::runtime_error("can't open " + path);
    stream_set_buffer(stream_, archive_buffer_size);
    archive_file = stream_;
    stream_seek(stream_, 0, seek_from_end);
    file_size_ = uint32_t(stream_tell(stream_));
    stream_seek(stream_, 0, seek_from_start);
    // A stub's image (MZ, packed or not, or ELF) is passed over; a plain archive
    // starts at 0. The search then runs to the end of the file.
    uint8_t magic[2] = {0, 0};
    stream_read(stream_, magic, 2);
    bool executable = (magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 0x7F && magic[1] == 'E');
    ImageEnd image{0, 0};
    // If the image end is found, the search starts where locate_image_end leaves the stream; if
    // not, even a file with an executable's magic is searched from its beginning.
    if (!executable || !locate_image_end(stream_, image))
        stream_seek(stream_, 0, seek_from_start);
    int32_t start = find_archive_header(stream_, uint32_t(file_size_));
    if (start < 0)
        throw std::runtime_error(path + " is not an archive or a self-extractor (no archive header found)");
    // Skipping the extended headers as well leaves the stream at the first member's header, where
    // next begins.
    RecordStatus status = read_header_record(stream_);
    if (status != RecordStatus::record || !skip_extended_headers(stream_))
        throw std::runtime_error(path + ": " +
                                 (status == RecordStatus::end_marker ? "no main header" : read_status_problem(status)));
    archive_.offset = uint32_t(start);
    archive_.flags = record_field8(4);
    archive_.created = record_field32(8);
    archive_.modified = record_field32(12);
    archive_.envelope_position = record_field32(20);
    archive_.encryption_version = uint16_t(record_field16(28) & 0x0F);
    // Field 0 is the offset of the name, and the comment follows the name's terminating zero: with
    // offset 34 and a five-character name it starts at 34 + 5 + 1 = 40. The uncapped length is
    // used, so a name that record_text would cut does not shift the comment.
    uint16_t name_start = record_field8(0);
    uint16_t comment_start = uint16_t(name_start + record_text_length(name_start) + 1u);
    archive_.comment = record_text(comment_start, comment_size);
    // The words lie back to back, each ended by a zero, so the step is the length plus one.
    const char *word = current_records.run_words;
    for (uint8_t i = 0; i < current_records.run_word_count; ++i, word += std::strlen(word) + 1)
        archive_.run_words.push_back(word);
}

bool CoreArchive::next(MemberHeader &member)
{
    RecordStatus status = read_header_record(stream_);
    if (status == RecordStatus::end_marker)
        return false;
    if (status != RecordStatus::record || !skip_extended_headers(stream_))
        throw std::runtime_error(status == RecordStatus::record
                                     ? "the file ends inside a header record, or its extended headers are damaged"
                                     : read_status_problem(status));
    read_fixed_fields(header);
    // Field 30 is read only when the flag says it is present; without the flag those bytes may
    // belong to something else, so the position is set to 0.
    header.has_extended_position = (header.flags & flag_extended_position) ? 1 : 0;
    header.extended_file_position = header.has_extended_position ? record_field32(30) : 0;
    member = MemberHeader{};
    member.archiver_version = header.archiver_version;
    member.min_version_to_extract = header.min_version_to_extract;
    member.host_os = header.host_os;
    member.flags = header.flags;
    member.method = header.method;
    member.file_type = header.file_type;
    member.stamp = header.stamp;
    member.compressed_size = uint32_t(header.compressed_size);
    member.original_size = uint32_t(header.original_size);
    member.file_crc = header.file_crc;
    member.file_attributes = header.file_attributes;
    member.extended_position = header.extended_file_position;
    member.has_mode = current_records.has_mode;
    member.mode = current_records.mode;
    member.is_link = current_records.is_link;
    if (member.is_link)
        member.link_target = current_records.link_target;
    uint16_t name_start = header.first_header_size;
    uint16_t comment_start = uint16_t(name_start + record_text_length(name_start) + 1u);
    member.short_name = record_text(name_start, name_size);
    member.comment = record_text(comment_start, comment_size);
    if (member.flags & flag_slash_separator)
        to_backslashes(member.short_name);
    member.name = member.short_name;
    // The long name, when the archive keeps one beside the short name.
    if (archive_.alternate_names() && !member.comment.empty()) {
        // Such an archive stores the long name in the comment's place. It becomes the member's
        // name, short_name keeps the other one, and the comment is cleared so that it is not shown
        // as a remark.
        member.name = member.comment.substr(0, name_size - 1u);
        to_backslashes(member.name);
        member.comment.clear();
    }
    return true;
}

// Setting the size to zero makes a second call move nothing, so skip after decode does not run
// into the next member.
void CoreArchive::skip()
{
    if (header.compressed_size > 0)
        stream_seek(stream_, header.compressed_size, seek_from_current);
    header.compressed_size = 0;
}

DecodeVerdict CoreArchive::decode(const std::function<bool(const uint8_t *, size_t)> &write,
                                  const std::function<void(uint64_t)> &progress, const std::string &password)
{
    static uint8_t window[lz_window_size];
    sink_write = &write;
    sink_progress = &progress;
    sink_refused = false;
    sink_undelivered = uint32_t(header.original_size);
    // The key is set up afresh for each member, from the password and that member's own modifier,
    // before any byte is read. The checksum register is likewise reset below.
    garble_start(member_key, password.c_str(), header.password_modifier);
    crc_register = crc32_preset;
    // These return ok without calling write or progress.
    if (header.file_type == type_directory || header.file_type == type_volume_label) {
        skip();  // no data to check
        return DecodeVerdict::ok;
    }
    // The member's input as the self-extractors fill it; its bytes read through the
    // core's own source, so that the count left over means what it means to them.
    bool complete = position() + uint32_t(header.compressed_size) <= file_size_;
    member_input = MemberInput{stream_, nullptr, nullptr, header.compressed_size,
                               header.garbled ? ungarble : nullptr, header.original_size};
    bool tables_good = true;
    progress(0);
    if (header.method == method_stored) {
        uint64_t done = 0;
        while (member_input.left > 0) {
            uint16_t chunk = member_input.left < int32_t(lz_window_size) ? uint16_t(member_input.left) : lz_window_size;
            uint16_t got = take_input_bytes(window, chunk);
            member_input.left -= got;
            // Decryption comes before deliver because the checksum and the caller both take plain
            // bytes.
            if (member_input.decrypt != nullptr)
                member_input.decrypt(window, got);
            deliver(window, got);
            done += got;
            progress(done);
            // A short read means the input has run out. Without this exit a read of zero bytes
            // would leave the count unchanged and the loop would never end.
            if (got < chunk)
                break;
        }
    } else {
        tables_good = decode_lz_member(window, member_sink);
        progress(uint32_t(header.original_size));
    }
    // The verdict is KOVSFXV's (member_verdict.h), the count left over and the size
    // included: compressed bytes the stream did not use are damage, not padding, and
    // so is a member that decodes to another size than it declares.
    bool verified = member_data_verified(header.file_crc, sink_undelivered);
    // The unread remainder replaces the full size, so skip moves over just the rest: with 10 bytes
    // left it advances 10, and the next header can be read even after a damaged member.
    header.compressed_size = member_input.left;
    skip();
    // The order ranks the causes. A member reaching past the end of the file, measured before
    // reading began, is reported as short even if the caller also refused a write, and a refused
    // write is reported even if the data checks out.
    if (!complete)
        return DecodeVerdict::short_data;
    if (sink_refused)
        return DecodeVerdict::write_failed;
    if (verified)
        return DecodeVerdict::ok;
    // A stored member has no code tables, so tables_good stays true and its failure is reported as
    // crc_error.
    return tables_good ? DecodeVerdict::crc_error : DecodeVerdict::bad_data;
}

// Puts the stream back where it was, so it can be called between members without disturbing next.
// The extra zeroed byte keeps signed_text terminated even when all envelope_text_size characters
// are filled.
unsigned CoreArchive::verify_envelope(std::string &text)
{
    char signed_text[envelope_text_size + 1] = {};
    int32_t at = stream_tell(stream_);
    unsigned failures = ::verify_envelope(stream_, archive_.envelope_position, signed_text);
    stream_seek(stream_, at, seek_from_start);
    text = signed_text;
    return failures;
}

uint64_t CoreArchive::position() const { return uint32_t(stream_tell(stream_)); }

}  // namespace kov
