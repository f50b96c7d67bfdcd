// core_reader.h -- kovpack reads archives with the self-extractors' own code: the
// search behind a stub's image, the header record reader, the decoder and the garble.
// The core keeps one archive's state in globals, so one CoreArchive is open at a time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Stream;

namespace kov {

// Starts the core's runtime (heaps, CRC-32 table, header buffer) once per run.
void start_core();

// The main header of an opened archive.
struct ArchiveHeader {
    uint32_t offset = 0;  // where it starts in the file (past a stub)
    uint32_t created = 0;
    uint32_t modified = 0;
    uint8_t flags = 0;
    uint16_t encryption_version = 0;
    uint32_t envelope_position = 0;
    std::string comment;
    std::vector<std::string> run_words;  // the Linux self-extractors' command
    bool secured() const;
    bool more_volumes() const;
    bool alternate_names() const;
};

// One member's header, as the full self-extractor knows it in long-name mode.
struct MemberHeader {
    std::string name;  // '\' separated; the long name when the archive keeps both
    std::string short_name;  // the name field as stored ('\' separated)
    std::string comment;
    uint8_t archiver_version = 0;
    uint8_t min_version_to_extract = 0;
    uint8_t host_os = 0;
    uint8_t flags = 0;
    uint8_t method = 0;
    uint8_t file_type = 0;
    uint32_t stamp = 0;
    uint32_t compressed_size = 0;
    uint32_t original_size = 0;
    uint32_t file_crc = 0;
    uint16_t file_attributes = 0;
    uint32_t extended_position = 0;  // with flag 0x08
    // From the extended headers the Linux self-extractors read.
    bool has_mode = false;
    uint16_t mode = 0;
    bool is_link = false;
    std::string link_target;
    bool garbled() const;
    bool continues() const;      // into the next volume
    bool continuation() const;   // of a member begun in an earlier volume
};

enum class DecodeVerdict {
    ok,
    crc_error,       // decoded to the end, but the CRC-32 or the size differs, or bytes are left over
    bad_data,        // the decoder met a bad code table
    short_data,      // the file ends inside the member's data
    write_failed,    // the sink refused a block
};

class CoreArchive {
public:
    CoreArchive();
    ~CoreArchive();
    CoreArchive(const CoreArchive &) = delete;
    CoreArchive &operator=(const CoreArchive &) = delete;

    // Opens path (a plain archive or a self-extractor of any of our stubs) and reads
    // its main header; throws std::runtime_error when it is not an archive.
    void open(const std::string &path);
    const ArchiveHeader &archive() const { return archive_; }
    uint64_t file_size() const { return file_size_; }

    // The next member's header; false at the end marker. Throws std::runtime_error
    // when the record is damaged.
    bool next(MemberHeader &member);
    // Passes over the current member's data.
    void skip();
    // Decodes the current member, handing each block to write (false: stop) and the
    // bytes done so far to progress. A garbled member needs the password.
    DecodeVerdict decode(const std::function<bool(const uint8_t *, size_t)> &write,
                         const std::function<void(uint64_t)> &progress, const std::string &password);
    // Checks the security envelope; the number of failed comparisons (0: valid), and
    // the signed text. Prints the core's two lines of verification.
    unsigned verify_envelope(std::string &text);
    // Where the reader stands in the file (for progress over the whole archive).
    uint64_t position() const;

private:
    void close();
    Stream *stream_ = nullptr;
    ArchiveHeader archive_;
    uint64_t file_size_ = 0;
};

}  // namespace kov
