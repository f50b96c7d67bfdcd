// header_reader_test.cpp -- finding the archive behind an image and decoding its
// header records, with damaged, truncated and foreign headers.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/archive_search.h"
#include "archive/header_reader.h"
#include "decode/crc32.h"
#include "dos/file_services.h"
#include "full/options.h"
#include "archive_writer.h"
#include "expect_fatal.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

using kov::Bytes;

// Stores the low byte first, the order of the header fields built here. Nothing is grown, so out
// must already reach past at + 1.
void put16(Bytes &out, size_t at, uint16_t value)
{
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

// Low half first: 0x2B4C6000 is stored as 00 60 4C 2B.
void put32(Bytes &out, size_t at, uint32_t value)
{
    put16(out, at, uint16_t(value));
    put16(out, at + 2, uint16_t(value >> 16));
}

void append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

// An MZ header claiming pages of 512 bytes with last_page bytes in the last one.
Bytes mz_image(uint16_t last_page, uint16_t pages, size_t size)
{
    Bytes image(size, 0);
    image[0] = 'M';
    image[1] = 'Z';
    put16(image, 2, last_page);
    put16(image, 4, pages);
    return image;
}

Bytes main_record(const kov::MainHeaderSpec &main = {}) { return kov::header_record(kov::basic_header(main)); }

// Takes the extended headers and the check value from the spec too, so a test shapes the whole
// record through one object. The member's data is not included; a test that needs it appends it.
Bytes member_record(const kov::MemberSpec &member)
{
    return kov::header_record(kov::basic_header(member), member.extended_headers, member.header_crc);
}

// Writes test bytes to a temporary file and runs the reader on it. The reader's results land in
// globals (header, main_header, name_buffer, comment_buffer), so they hold the last record read
// and must be checked before the next read. A test calls open(), then optionally locate(), then
// search() or read_header(); read_first() does the opening itself.
class ReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time from overwriting each
        // other's file.
        path_ = (std::filesystem::temp_directory_path() / ("kov_reader_" + std::to_string(getpid()))).string();
        // The options and headers are globals that outlive a test, so each test starts by
        // resetting them; otherwise a recover_mode or flag set earlier would carry over.
        set_defaults();
        lfn_mode = false;
        main_header = MainHeader{};
        header = FileHeader{};
    }
    void TearDown() override
    {
        close();
        std::remove(path_.c_str());
        set_defaults();
    }
    // Replaces the file's contents and opens it afresh, so a test may call this repeatedly; the
    // previous stream is closed first.
    Stream *open(const Bytes &bytes)
    {
        close();
        // The ofstream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before open_stream reads it.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        stream_ = open_stream(path_.c_str(), "rb");
        // Search state from the previous file must not carry over. With image_ back at zero, the
        // search bound counts from the start of the file until locate() sets another origin.
        search_limit = 0;
        image_ = ImageEnd{0, 0};
        return stream_;
    }
    // The image end as the first volume finds it, and the search as the driver runs
    // it: bounded from the image's origin (0, absolute, for a file opened afresh).
    void locate() { ASSERT_TRUE(locate_image_end(stream_, image_)); }
    int32_t search(bool unlimited) { return search_archive_header(stream_, image_.bound_origin, unlimited); }
    void close()
    {
        close_stream(stream_);
        // Cleared so that a later close(), from open() or TearDown(), does not close the same
        // stream twice.
        stream_ = nullptr;
    }
    // Reads the record at the start of the file, with header_buffer full of a marker
    // that must never reach the decoded strings.
    bool read_first(const Bytes &record, bool main = false)
    {
        open(record);
        std::memset(header_buffer, 'Z', max_basic_header_size);
        return read_header(main, stream_, "ARCHIVE");
    }
    std::string comment() const
    {
        char text[comment_size];
        far_string_copy_out(text, comment_buffer, sizeof text);
        return text;
    }

    std::string path_;
    Stream *stream_ = nullptr;
    // Filled by locate(); search() passes its bound_origin on as the point the search distance is
    // measured from.
    ImageEnd image_{0, 0};
};

// Puts three false records before a real one, each failing for a different reason, and expects the
// search to pass over them all.
TEST_F(ReaderTest, SearchSkipsFalseSignatures)
{
    // The first 0x60 is a false start directly before the real pair 60 EA, so a scan that drops
    // the second 0x60 would miss the pair. The size bytes 29 0A read as 0x0A29 = 2601, one over
    // the limit.
    Bytes data = {0x60, 0x60, 0xEA, 0x29, 0x0A};  // a size of 2601
    append(data, {0x60, 0xEA, 0x03, 0x00, 1, 2, 3, 0xDE, 0xAD, 0xBE, 0xEF});  // a wrong check value
    append(data, kov::header_record(Bytes(2601, 0)));  // right check value, size too large
    size_t good = data.size();
    append(data, main_record());
    open(data);
    EXPECT_EQ(search(false), int32_t(good));
    // The search leaves the stream on the record's first byte, not behind it, so that read_header
    // can follow directly.
    EXPECT_EQ(stream_tell(stream_), int32_t(good));
}

// 2600 is the largest basic header accepted, the counterpart of the 2601 refused above. The three
// bytes in front make the expected offset 3.
TEST_F(ReaderTest, SearchAcceptsSize2600)
{
    Bytes data = {1, 2, 3};
    append(data, kov::header_record(Bytes(2600, 0)));
    open(data);
    EXPECT_EQ(search(false), 3);
}

TEST_F(ReaderTest, SearchFailsWithoutRecordAndOnTinyFiles)
{
    // A run of 0x60 starts a signature at each byte but never completes one. Sizes 0 to 3 cannot
    // hold even a signature and a size, and must give -1 rather than a read error.
    for (size_t size : {0, 1, 2, 3, 100}) {
        open(Bytes(size, 0x60));
        EXPECT_EQ(search(false), -1) << size;
    }
    Bytes cut = main_record();
    cut.resize(cut.size() - 4);  // its check value runs past the end
    open(cut);
    // Signature and size are plausible here, so the search goes on to read the record; running out
    // of file at that point is fatal with code 2, not a plain -1.
    EXPECT_FATAL(search(false), 2, "Can't read file or unexpected end of file");
}

TEST_F(ReaderTest, MzImageEnd)
{
    // The end is (pages - 1) * 512 + last_page: 2 * 512 + 80 = 1104 for the first case. With
    // last_page 0 the same sum gives 1024, not 1536.
    const struct {
        uint16_t last_page, pages;
        int32_t end;
    } cases[] = {{0x50, 3, 1104}, {0, 3, 1024}, {511, 1, 511}, {1, 1, 1}};  // a count of 0 is not special
    for (const auto &c : cases) {
        open(mz_image(c.last_page, c.pages, 2048));
        locate();
        EXPECT_EQ(stream_tell(stream_), c.end) << c.last_page << " " << c.pages;
    }
}

// A file range of an ELF program header; it ends at offset + size.
struct Segment {
    uint32_t offset, size;
};

// A minimal ELF header with its program headers; class 2 is 64-bit.
Bytes elf_image(bool wide, uint32_t section_table, uint16_t section_count, std::vector<Segment> segments, size_t size)
{
    Bytes image(size, 0);
    image[0] = 0x7F;
    image[1] = 'E';
    image[2] = 'L';
    image[3] = 'F';
    image[4] = wide ? 2 : 1;
    uint32_t program_table = wide ? 64 : 52;
    uint16_t entry = wide ? 56 : 32;
    // The two ELF classes keep the same fields at different offsets, hence the pairs. For class 2
    // the table offsets are 64 bits wide; put32 fills the low half and the zeroed image supplies
    // the high half.
    put32(image, wide ? 0x20 : 0x1C, program_table);
    put32(image, wide ? 0x28 : 0x20, section_table);
    put16(image, wide ? 0x36 : 0x2A, entry);
    put16(image, wide ? 0x38 : 0x2C, uint16_t(segments.size()));
    // The size of one section header, 64 or 40 bytes. Multiplied by section_count it gives the
    // length of the section table.
    put16(image, wide ? 0x3A : 0x2E, wide ? 64 : 40);
    put16(image, wide ? 0x3C : 0x30, section_count);
    for (size_t i = 0; i < segments.size(); ++i) {
        size_t at = program_table + i * entry;
        // File offset and file size of the segment. The other program header fields stay 0, its
        // type included.
        put32(image, at + (wide ? 8 : 4), segments[i].offset);
        put32(image, at + (wide ? 32 : 16), segments[i].size);
    }
    return image;
}

// The image ends at the later of the last segment's end and the section table's end. In the second
// case 8000 + 3 * 64 = 8192 beats 4096 + 2000 = 6096; in the third, with 40-byte entries, 3000 + 2
// * 40 = 3080 beats 2548.
TEST_F(ReaderTest, ElfImageEnd)
{
    const struct {
        bool wide;
        uint32_t section_table;
        uint16_t sections;
        std::vector<Segment> segments;
        int32_t end;
    } cases[] = {
        {true, 5000, 3, {{0, 4000}, {4096, 2000}}, 6096},   // the last segment ends last
        {true, 8000, 3, {{0, 4000}, {4096, 2000}}, 8192},   // the section table ends last
        {false, 3000, 2, {{0, 1000}, {2048, 500}}, 3080},
        {false, 1000, 1, {{0, 1000}, {2048, 500}}, 2548},
    };
    for (const auto &c : cases) {
        open(elf_image(c.wide, c.section_table, c.sections, c.segments, 9000));
        locate();
        EXPECT_EQ(stream_tell(stream_), c.end) << c.wide << " " << c.section_table;
    }
}

// The initial search ends at the absolute offset 100000 behind an MZ image, and
// 100000 bytes past the image's end behind an ELF host stub.
TEST_F(ReaderTest, InitialSearchBound)
{
    // The two offsets straddle the bound: a record at 99999 is found, one at 100000 is not.
    for (size_t at : {99999, 100000}) {
        // This image ends at 2 * 512 = 1024, yet the bound stays at 100000 and does not move to
        // 101024.
        Bytes data = mz_image(0, 3, at);
        append(data, main_record());
        open(data);
        locate();
        EXPECT_EQ(search(false), at < 100000 ? int32_t(at) : -1) << at;
        // The first search has moved the stream, so it goes back to the image's end before the
        // second one.
        stream_seek(stream_, 1024, seek_from_start);
        EXPECT_EQ(search(true), int32_t(at)) << at;  // recovery has no bound
    }
    // The end of the second segment, 4096 + 2000. The bound moves with it to 106096, so a record
    // at 106095 is found and one at 106096 is not.
    const size_t elf_end = 6096;
    for (size_t at : {elf_end + 99999, elf_end + 100000}) {
        Bytes data = elf_image(true, 5000, 3, {{0, 4000}, {4096, 2000}}, at);
        append(data, main_record());
        open(data);
        locate();
        EXPECT_EQ(search(false), at < elf_end + 100000 ? int32_t(at) : -1) << at;
    }
}

// A volume file is searched from offset 0 without locate_image_end: its bound is
// absolute even after the first volume was an ELF stub.
TEST_F(ReaderTest, VolumeSearchBoundIsAbsolute)
{
    // The stub is exactly as long as its last segment reaches, so the record starts right at the
    // image's end.
    Bytes stub = elf_image(true, 5000, 3, {{0, 4000}, {4096, 2000}}, 6096);
    append(stub, main_record());
    open(stub);
    locate();
    ASSERT_EQ(search(false), 6096);
    Bytes volume(100000, 0);
    append(volume, main_record());
    // open() resets the origin and locate() is deliberately not called. Had the stub's origin of
    // 6096 remained, the bound would be 106096 and the record at 100000 would be found.
    open(volume);
    EXPECT_EQ(search(false), -1);
}

// Walks through the record sizes and the ways a record can be wrong, each with its own code and
// message.
TEST_F(ReaderTest, RecordSizesAndFaults)
{
    Bytes basic = kov::basic_header(kov::stored_member("A.TXT", kov::to_bytes("x")));
    // Zeros behind the strings change neither name nor comment, so padding reaches the largest
    // accepted size while the record stays valid.
    basic.resize(2600, 0);
    EXPECT_TRUE(read_first(kov::header_record(basic)));
    EXPECT_STREQ(name_buffer, "A.TXT");

    basic.resize(2601, 0);
    EXPECT_FATAL(read_first(kov::header_record(basic)), 2, "\nBad header\n");
    // The forced check value does not match the 40 zero bytes, which gives code 3 instead of the
    // code 2 of a malformed header.
    EXPECT_FATAL(read_first(kov::header_record(Bytes(40, 0), {}, 0x12345678)), 3, "\nHeader CRC error!\n");
    EXPECT_FATAL(read_first(kov::to_bytes("MZ..")), 2, "\nBad header\n");
    // The same bytes as in the line before, now read as a main header: the missing signature means
    // there is no archive at all, so code and message differ.
    EXPECT_FATAL(read_first(kov::to_bytes("MZ.."), true), 9, "\nARCHIVE is not an KOV archive\n");
    Bytes cut = member_record(kov::stored_member("A.TXT", {}));
    cut.resize(20);
    EXPECT_FATAL(read_first(cut), 2, "\nCan't read file or unexpected end of file\n");
    // A size of 0 is the regular end of the archive, so read_header returns false instead of
    // ending the program.
    EXPECT_FALSE(read_first({0x60, 0xEA, 0, 0}));  // the end-of-archive marker
}

// The basic header holds name and comment; neither may be taken from beyond its N
// bytes, whatever first_header_size says or whichever zero is missing.
TEST_F(ReaderTest, StringsStayInsideTheBasicHeader)
{
    Bytes fixed = kov::basic_header(kov::stored_member("", {}));
    // Cuts the basic header back to its 30 fixed bytes, dropping the stored strings, so that each
    // case supplies its own tail.
    fixed.resize(30);
    // The name starts first_header_size bytes into the basic header and the comment follows the
    // name's zero. With a ten-byte tail the header is 40 bytes long: 35 starts the name at its
    // sixth letter, giving FGHIJ, while 40 and 200 leave nothing to read. With 29 the name starts
    // on the last fixed byte and comes out empty, so the comment begins at the tail.
    const struct {
        const char *label;
        Bytes tail;
        uint8_t first_header_size;
        const char *name, *comment;
    } cases[] = {
        {"name without zero", kov::to_bytes("NAME.TXT"), 30, "NAME.TXT", ""},
        {"comment without zero", kov::to_bytes(std::string("A.TXT\0HELLO", 11)), 30, "A.TXT", "HELLO"},
        {"name ends the record", kov::to_bytes(std::string("A.TXT\0", 6)), 30, "A.TXT", ""},
        {"first_header_size past the end", kov::to_bytes("ABCDEFGHIJ"), 200, "", ""},
        {"first_header_size at the end", kov::to_bytes("ABCDEFGHIJ"), 40, "", ""},
        {"first_header_size inside the name", kov::to_bytes("ABCDEFGHIJ"), 35, "FGHIJ", ""},
        {"first_header_size inside the fixed part", Bytes{'X', 0, 'Y'}, 29, "", "X"},
    };
    for (const auto &c : cases) {
        Bytes basic = fixed;
        // Byte 0 holds first_header_size. It is changed before header_record builds the record, so
        // the check value still matches.
        basic[0] = c.first_header_size;
        append(basic, c.tail);
        ASSERT_TRUE(read_first(kov::header_record(basic))) << c.label;
        EXPECT_STREQ(name_buffer, c.name) << c.label;
        EXPECT_EQ(comment(), c.comment) << c.label;
    }
    // Fixed fields past a short record read as 0, not as the buffer's old bytes.
    ASSERT_TRUE(read_first(kov::header_record(Bytes{4, 6, 1, 0})));
    // read_first() filled the buffer with 'Z', so a field taken from old bytes would read
    // 0x5A5A5A5A here.
    EXPECT_EQ(header.stamp, 0u);
    EXPECT_EQ(header.file_crc, 0u);
    EXPECT_STREQ(name_buffer, "");
}

// Names are cut to 511 characters and comments to 2047. The comment of the first member must
// arrive whole, which shows that it is looked for behind the full 600-character name and not
// behind the cut one.
TEST_F(ReaderTest, LongNamesAndCommentsAreCut)
{
    kov::MemberSpec member = kov::stored_member(std::string(600, 'N'), {});
    member.comment = std::string(1900, 'C');
    ASSERT_TRUE(read_first(member_record(member)));
    EXPECT_EQ(std::string(name_buffer), std::string(511, 'N'));
    EXPECT_EQ(comment(), std::string(1900, 'C'));
    member = kov::stored_member("A", {});
    member.comment = std::string(2500, 'C');
    ASSERT_TRUE(read_first(member_record(member)));
    EXPECT_EQ(comment(), std::string(2047, 'C'));
}

// The fields up to comment go into the record, with stored_entry as the position written there;
// read_name, entry and read_comment are what the reader must make of them.
struct NameCase {
    const char *label;
    uint8_t host_os, file_type, flags;
    std::string name;
    std::optional<uint16_t> stored_entry;
    std::string comment;
    std::string read_name;
    uint16_t entry;
    std::string read_comment;
};

// A UNIX text member loses bit 7 in name and comment: 0xC9 becomes 0x49, 'I', and 0xE9 becomes
// 0x69, 'i'. A UNIX binary member loses it in the comment alone, and a WIN95 member in neither.
TEST_F(ReaderTest, NamesByHostAndFlags)
{
    // For DOS and WIN95 members the entry position is worked out from the name: C:DIR\A.TXT stores
    // 1 but gives 6, the index after the last separator. For UNIX members the stored one stands,
    // so a/b/c keeps 2 although its last part starts at 4; a position of 600 is pulled back to the
    // length of abc, 3.
    const NameCase cases[] = {
        {"slash separators", kov::host_ms_dos, kov::type_binary, kov::flag_slash_separator, "DIR/SUB/FILE.TXT", 0, "",
         "DIR\\SUB\\FILE.TXT", 8, ""},
        {"slashes kept without the flag", kov::host_ms_dos, kov::type_binary, 0, "DIR/FILE.TXT", 0, "", "DIR/FILE.TXT", 4,
         ""},
        {"DOS entry position recomputed", kov::host_ms_dos, kov::type_binary, 0, "C:DIR\\A.TXT", 1, "", "C:DIR\\A.TXT", 6,
         ""},
        {"UNIX text name loses bit 7", kov::host_unix, kov::type_text, kov::flag_slash_separator, "dir/CAF\xC9.TXT", 4,
         "\xE9t\xE9", "dir\\CAFI.TXT", 4, "iti"},
        {"UNIX binary name keeps bit 7", kov::host_unix, kov::type_binary, 0, "CAF\xC9", 0, "\xE9", "CAF\xC9", 0, "i"},
        {"UNIX entry position kept", kov::host_unix, kov::type_binary, 0, "a/b/c", 2, "", "a/b/c", 2, ""},
        {"UNIX entry position past the name", kov::host_unix, kov::type_binary, 0, "abc", 600, "", "abc", 3, ""},
        {"WIN95 keeps bit 7, recomputes", kov::host_win95, kov::type_text, 0, "DIR\\CAF\xC9.TXT", 0, "\xE9", "DIR\\CAF\xC9.TXT",
         4, "\xE9"},
    };
    for (const NameCase &c : cases) {
        kov::MemberSpec member = kov::stored_member(c.name, {});
        member.host_os = c.host_os;
        member.file_type = c.file_type;
        member.flags = c.flags;
        member.entry_name_position = c.stored_entry;
        member.comment = c.comment;
        ASSERT_TRUE(read_first(member_record(member))) << c.label;
        EXPECT_EQ(std::string(name_buffer), c.read_name) << c.label;
        EXPECT_EQ(header.entry_name_position, c.entry) << c.label;
        EXPECT_EQ(comment(), c.read_comment) << c.label;
    }
}

// With the archive's alternate-names flag, a member's comment carries its long name. When lfn_mode
// is on, the reader swaps the two, so the long name lands in name_buffer and the short one in the
// comment.
TEST_F(ReaderTest, AlternateNamesWithLongNames)
{
    kov::MainHeaderSpec main;
    main.flags = kov::flag_alternate_names;
    main.comment = "Archive comment";
    kov::MemberSpec member = kov::stored_member("LONGFI~1.TXT", kov::to_bytes("data"));
    member.comment = "Docs\\Long file name.txt";
    Bytes data = main_record(main);
    append(data, member_record(member));
    for (bool long_names : {true, false}) {
        lfn_mode = long_names;
        open(data);
        // Cleared in each round so that the check below sees what this read set, not what the
        // previous round left.
        main_header.alternate_names = 0;
        ASSERT_TRUE(read_header(true, stream_, "ARCHIVE"));
        EXPECT_EQ(main_header.alternate_names, 1);
        EXPECT_EQ(comment(), "Archive comment");  // the main header is never swapped
        ASSERT_TRUE(read_header(false, stream_, "ARCHIVE"));
        if (long_names) {
            EXPECT_STREQ(name_buffer, "Docs\\Long file name.txt");
            // Recomputed for the swapped-in name: the file part starts after the five characters
            // of Docs\.
            EXPECT_EQ(header.entry_name_position, 5);
            EXPECT_EQ(comment(), "LONGFI~1.TXT");
        } else {
            EXPECT_STREQ(name_buffer, "LONGFI~1.TXT");
            EXPECT_EQ(comment(), "Docs\\Long file name.txt");
        }
    }
}

TEST_F(ReaderTest, FieldsExtendedPositionAndExtendedHeaders)
{
    kov::MemberSpec member = kov::stored_member("PART.BIN", kov::to_bytes("DATA"), 0x2B4C6000);
    member.flags = kov::flag_extended_position | kov::flag_volume | kov::flag_garbled;
    member.extended_file_position = 123456;
    // Two extended headers of different lengths. The reader has to pass over both to leave the
    // stream at the member's data, which the read of DATA below confirms.
    member.extended_headers = {Bytes(10, 1), Bytes(300, 2)};
    member.method = 3;
    member.password_modifier = 0x5A;
    Bytes record = member_record(member);
    append(record, member.data);
    ASSERT_TRUE(read_first(record));
    EXPECT_EQ(header.extended_file_position, 123456u);
    EXPECT_EQ(header.has_extended_position, 1);
    EXPECT_EQ(header.continues_next_volume, 1);
    EXPECT_EQ(header.garbled, 1);
    EXPECT_EQ(header.method, 3);
    EXPECT_EQ(header.password_modifier, 0x5A);
    EXPECT_EQ(header.stamp, 0x2B4C6000u);
    EXPECT_STREQ(name_buffer, "PART.BIN");
    char data[4];
    ASSERT_EQ(stream_read(stream_, data, 4), 4);  // the stream stands at the member's data
    EXPECT_EQ(std::string(data, 4), "DATA");

    member = kov::stored_member("SKIP.BIN", {});
    // 34 leaves room for the four position bytes in front of the name. The reader must step over
    // them to find the name, yet report a position of 0 instead of the 999 stored there.
    member.first_header_size = 34;  // bytes 30-33 are no position without flag 0x08
    member.extended_file_position = 999;
    ASSERT_TRUE(read_first(member_record(member)));
    EXPECT_EQ(header.extended_file_position, 0u);
    EXPECT_EQ(header.has_extended_position, 0);
    EXPECT_STREQ(name_buffer, "SKIP.BIN");
}

TEST_F(ReaderTest, MainHeaderValues)
{
    kov::MainHeaderSpec main;
    main.flags = kov::flag_volume | kov::flag_secured;
    main.envelope_position = 0x1234;
    main.host_data = 0x31;
    main.modified = 0x2B4C6001;
    ASSERT_TRUE(read_first(main_record(main), true));
    EXPECT_EQ(main_header.more_volumes, 1);
    EXPECT_EQ(main_header.secured, 1);
    EXPECT_EQ(main_header.envelope_position, 0x1234u);
    EXPECT_EQ(main_header.encryption_version, 1);
    EXPECT_EQ(main_header.modified_stamp, 0x2B4C6001u);
    // A second archive without flags, read with main_header left as the first one set it:
    // more_volumes follows the new record, while secured stays set.
    ASSERT_TRUE(read_first(main_record(), true));
    EXPECT_EQ(main_header.more_volumes, 0);
    EXPECT_EQ(main_header.secured, 1);  // cleared by the driver per archive, never here
}

// A member that declares nearly 2 GB of data: passing over it fails like a seek DOS
// refuses, positions held in a type wide enough (the sanitizers watch the sums).
TEST_F(ReaderTest, SkippingNearlyTwoGigabytesFailsCleanly)
{
    kov::MemberSpec huge = kov::stored_member("HUGE.BIN", kov::to_bytes("data"));
    // This is 15 below INT32_MAX, and the two headers already read put the stream further than 15
    // bytes in, so the target lies past the largest 32-bit position.
    huge.compressed_size = 0x7FFFFFF0u;
    kov::ArchiveBuilder builder;
    builder.add(huge);
    open(builder.finish());
    ASSERT_TRUE(read_header(true, stream_, "ARCHIVE"));
    ASSERT_TRUE(read_header(false, stream_, "ARCHIVE"));
    EXPECT_FALSE(stream_seek(stream_, header.compressed_size, seek_from_current));
    EXPECT_TRUE(stream_has_failed(stream_));
    // The largest position is reached from the start and told as it is.
    ASSERT_TRUE(stream_seek(stream_, INT32_MAX, seek_from_start));
    EXPECT_EQ(stream_tell(stream_), INT32_MAX);
    // From INT32_MAX these two moves would lead to 2147483648 and to -1, just outside the range at
    // either end, and both must be refused.
    EXPECT_FALSE(stream_seek(stream_, 1, seek_from_current));
    EXPECT_FALSE(stream_seek(stream_, INT32_MIN, seek_from_current));
}

// Two members with damage between them, and the end-of-archive marker.
class RecoveryTest : public ReaderTest {
protected:
    // Reads the whole archive in order: main header, A.TXT, across the damage to B.TXT, then the
    // end marker. A member's data has to be skipped by hand after each header, since read_header
    // expects the stream where the next record should start. Bytes in after_end follow the marker.
    void read_through(const Bytes &after_end = {})
    {
        kov::ArchiveBuilder builder;
        builder.add(kov::stored_member("A.TXT", kov::to_bytes("aaaa")));
        // The damage ends in a signature of its own. The 60 EA that opens B.TXT's record then
        // reads as its size, 0xEA60 = 60000, which is too large, so recovery must resume the scan
        // close enough to still see the real record.
        builder.add_raw(kov::to_bytes("damaged\x60\xEA"));
        builder.add(kov::stored_member("B.TXT", kov::to_bytes("bb")));
        open(builder.finish(after_end));
        ASSERT_TRUE(read_header(true, stream_, "ARCHIVE"));
        ASSERT_TRUE(read_header(false, stream_, "ARCHIVE"));
        ASSERT_STREQ(name_buffer, "A.TXT");
        stream_seek(stream_, header.compressed_size, seek_from_current);
        ASSERT_TRUE(read_header(false, stream_, "ARCHIVE"));
        ASSERT_STREQ(name_buffer, "B.TXT");
        stream_seek(stream_, header.compressed_size, seek_from_current);
        EXPECT_FALSE(read_header(false, stream_, "ARCHIVE"));
    }
};

TEST_F(RecoveryTest, Modes)
{
    options.recover_mode = 1;
    read_through();
    options.recover_mode = 2;
    read_through(Bytes(4, 0));  // mode 2 takes a marker only with a zero check value after it
    // With nothing behind the marker, mode 2 runs out of file while reading the check value it
    // wants there.
    EXPECT_FATAL(read_through(), 2, "Can't read file or unexpected end of file");
    options.recover_mode = 0;
    // Without recovery the damage itself is fatal: the read after A.TXT stops with the bad header
    // message and B.TXT is not reached.
    EXPECT_FATAL(read_through(), 2, "\nBad header\n");
}

// Recovery that meets neither another record nor an end marker has to finish with the bad header
// message, not with a read error or a quiet end of archive.
TEST_F(RecoveryTest, NothingFound)
{
    kov::ArchiveBuilder builder;
    builder.add(kov::stored_member("A.TXT", kov::to_bytes("aaaa")));
    Bytes data = builder.finish();
    // Drops the four bytes of the end marker, 60 EA 00 00. The text put in its place contains no
    // signature, so the scan runs to the end of the file.
    data.resize(data.size() - 4);
    append(data, kov::to_bytes("damaged bytes"));
    open(data);
    options.recover_mode = 1;
    ASSERT_TRUE(read_header(true, stream_, "ARCHIVE"));
    ASSERT_TRUE(read_header(false, stream_, "ARCHIVE"));
    stream_seek(stream_, header.compressed_size, seek_from_current);
    EXPECT_FATAL(read_header(false, stream_, "ARCHIVE"), 2, "\nBad header\n");
}

}  // namespace
