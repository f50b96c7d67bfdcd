// compact_reader_test.cpp -- KOVSFX's reading: the archive before offset 30000, its
// header records with their own messages, and the choice of members.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/current_header.h"
#include "archive/header_record.h"
#include "compact/compact_reader.h"
#include "dos/far_memory.h"
#include "dos/file_services.h"
#include "compact_harness.h"
#include "fixtures.h"
#include "expect_fatal.h"

// The compact self-extractor's modules under test.
using namespace compact;

namespace {

using kov::Bytes;

// The two signature bytes followed by a header size of zero. read_next_header answers this record
// with false.
const Bytes end_marker = {0x60, 0xEA, 0, 0};

void append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes member_record(const kov::MemberSpec &member)
{
    return kov::header_record(kov::basic_header(member), member.extended_headers, member.header_crc);
}

// An MZ image whose header says it is size bytes long (a multiple of 512: the
// last page counts whole).
Bytes mz_image(size_t size)
{
    // For 1024 bytes the page count is 1024 / 512 + 1 = 3, stored low byte first. The two bytes
    // before it, which give the length of the last page, stay zero.
    Bytes image(size, 0);
    image[0] = 'M';
    image[1] = 'Z';
    image[4] = uint8_t((size / 512 + 1) & 0xFF);
    image[5] = uint8_t((size / 512 + 1) >> 8);
    return image;
}

// Tests put hand-built records in a scratch file and read them through the global archive_file.
// The stream is closed before its file is removed, and fresh_run then drops the patterns and
// flags.
class CompactReaderTest : public testing::Test {
protected:
    void SetUp() override { compact_test::fresh_run(); }
    void TearDown() override
    {
        close_stream(archive_file);
        archive_file = nullptr;
        std::remove(path_.c_str());
        compact_test::fresh_run();
    }
    void open(const Bytes &bytes)
    {
        // Tests call this repeatedly with the same path, so the previous stream is closed before
        // the file under it is rewritten.
        close_stream(archive_file);
        path_ = compact_test::scratch_path("archive.exe");
        compact_test::write_file(path_, bytes);
        archive_file = open_stream(path_.c_str(), "rb");
        ASSERT_NE(archive_file, nullptr);
    }
    // Reads the main header, then the member's as the member loop does.
    void read_member(const kov::MemberSpec &member)
    {
        open(e2e::archive_of({member}));
        ASSERT_TRUE(read_next_header(true));
        ASSERT_TRUE(read_next_header(false));
    }
    std::string path_;
};

// The limit is tested from both sides: 29696 + 303 = 29999 is the last start accepted, and one
// more byte of padding makes 30000, which ends the run.
TEST_F(CompactReaderTest, ArchiveMustStartBeforeOffset30000)
{
    const struct {
        size_t image_size, padding;
        bool found;
    } cases[] = {
        {1024, 0, true},
        {1024, 100, true},               // past the image: searched for
        {29696, 30000 - 29696 - 1, true},  // starts at 29999
        {29696, 30000 - 29696, false},     // starts at 30000
    };
    for (const auto &c : cases) {
        Bytes file = mz_image(c.image_size);
        // 0x60 is the first byte of the signature, so every padding byte looks like a possible
        // start and only the byte after it tells the difference.
        file.resize(file.size() + c.padding, 0x60);  // false signatures in the way
        append(file, kov::header_record(kov::basic_header(kov::MainHeaderSpec{})));
        append(file, end_marker);
        open(file);
        if (c.found) {
            scan_for_archive();
            // The scan must leave the stream on the signature itself, because read_next_header
            // begins by reading it.
            EXPECT_EQ(stream_tell(archive_file), int32_t(c.image_size + c.padding)) << c.image_size << "+" << c.padding;
            EXPECT_TRUE(read_next_header(true));
        } else {
            EXPECT_FATAL(scan_for_archive(), 1, "\nBad archive header\n");
        }
    }
}

// The comment arrives whole, with its "))" line still in front: reading the header does not apply
// or strip the built-in switches. The secured flag and the envelope position are copied into the
// run.
TEST_F(CompactReaderTest, MainHeaderNotesTheEnvelope)
{
    kov::MainHeaderSpec main;
    main.flags = kov::flag_secured;
    main.envelope_position = 123456;
    main.comment = "))-y\nHello";
    Bytes records = kov::header_record(kov::basic_header(main));
    append(records, end_marker);
    open(records);
    ASSERT_TRUE(read_next_header(true));
    EXPECT_TRUE(run.secured);
    EXPECT_EQ(run.envelope_position, 123456u);
    char comment[comment_size];
    far_string_copy_out(comment, comment_buffer, sizeof comment);
    EXPECT_STREQ(comment, "))-y\nHello");
    EXPECT_FALSE(read_next_header(false));  // the end marker
}

// Clearing bit 7 turns 0xC1 into 0x41 'A' and 0xE2 into 0x62 'b', but a name from DOS keeps its
// high characters. The name part follows the stored position, not a search for separators:
// position 0 gives the whole "SUB/A.TXT", and 200 in a five-character name gives an empty part
// rather than a pointer beyond the text.
TEST_F(CompactReaderTest, NamesAsStored)
{
    const struct {
        std::string stored;
        uint8_t host_os, flags;
        std::optional<uint16_t> entry_name_position;
        std::string name, name_part;
    } cases[] = {
        {"SUB\\A.TXT", kov::host_ms_dos, 0, std::nullopt, "SUB\\A.TXT", "A.TXT"},
        {"SUB/A.TXT", kov::host_ms_dos, kov::flag_slash_separator, std::nullopt, "SUB\\A.TXT", "A.TXT"},
        {"SUB/A.TXT", kov::host_ms_dos, 0, 0, "SUB/A.TXT", "SUB/A.TXT"},    // '/' kept without the flag
        {"\xC1\xE2.TXT", kov::host_unix, 0, std::nullopt, "Ab.TXT", "Ab.TXT"},  // bit 7 cleared from other hosts
        {"\xC1.TXT", kov::host_ms_dos, 0, std::nullopt, "\xC1.TXT", "\xC1.TXT"},
        {"A.TXT", kov::host_ms_dos, 0, 200, "A.TXT", ""},                   // a position past the name
    };
    for (const auto &c : cases) {
        kov::MemberSpec member = kov::stored_member(c.stored, kov::to_bytes("x"));
        member.host_os = c.host_os;
        member.flags = c.flags;
        // Without a value of its own, a case keeps the position that stored_member chose.
        if (c.entry_name_position)
            member.entry_name_position = c.entry_name_position;
        read_member(member);
        EXPECT_STREQ(name_buffer, c.name.c_str()) << c.stored;
        EXPECT_STREQ(run.name_part, c.name_part.c_str()) << c.stored;
    }
}

// Each kind of damage has its own message: a header CRC that does not match, a signature whose
// first byte is 0x61 instead of 0x60, and a file that ends inside the record. All three end the
// run with 1.
TEST_F(CompactReaderTest, DamagedRecordsEndTheRunWithTheirMessages)
{
    kov::MemberSpec wrong_crc = kov::stored_member("A.TXT", kov::to_bytes("x"));
    wrong_crc.header_crc = 0x12345678;
    Bytes cut = member_record(kov::stored_member("A.TXT", kov::to_bytes("x")));
    // Three bytes are missing from the end, so the record starts normally and the file runs out
    // while it is being read.
    cut.resize(cut.size() - 3);
    const struct {
        Bytes records;
        const char *message;
    } cases[] = {
        {member_record(wrong_crc), "\nHeader data error\n"},
        {{0x61, 0xEA, 4, 0, 1, 2, 3, 4}, "\nBad archive header\n"},
        {cut, "\nCan't read file!  Damaged file\\?\n"},
    };
    for (const auto &c : cases) {
        open(c.records);
        EXPECT_FATAL(read_next_header(false), 1, c.message);
    }
}

// After a member header the stream stands at the data, and skip_member_data has to move it to the
// next record, or the next read would take data for a header. The final false shows that the last
// skip landed exactly on the end marker.
TEST_F(CompactReaderTest, SkippingPassesOverTheData)
{
    open(e2e::two_member_archive("hello"));
    ASSERT_TRUE(read_next_header(true));
    const char *names[] = {"SUB\\B.TXT", "A.TXT"};
    for (const char *name : names) {
        ASSERT_TRUE(read_next_header(false));
        EXPECT_STREQ(name_buffer, name);
        skip_member_data();
    }
    EXPECT_FALSE(read_next_header(false));
}

// The first pattern that matches wins: B.TXT fits both "B.*" and "*.*", and the answer is 2 for
// the second in the list. A pattern that has a path needs the same path in the member, with or
// without the p switch.
TEST_F(CompactReaderTest, PatternsSelectMembers)
{
    const struct {
        std::vector<const char *> patterns;
        bool match_pathname;
        const char *stored;
        uint16_t expected;  // 1 + the index of the pattern, 0 for none
    } cases[] = {
        {{"*.*"}, false, "A.TXT", 1},
        {{"*.*"}, false, "SUB\\B.TXT", 1},       // a pattern without a path matches any path
        {{"*.*"}, true, "SUB\\B.TXT", 0},        // unless p asks for the path
        {{"*.*"}, true, "A.TXT", 1},
        {{"SUB\\*.TXT"}, false, "SUB\\B.TXT", 1},
        {{"SUB\\*.TXT"}, false, "OTHER\\B.TXT", 0},
        {{"SUB\\*.TXT"}, false, "B.TXT", 0},
        {{"SUB\\*.TXT"}, false, "sub\\B.TXT", 0},  // the path in the same case
        {{"*.DOC", "B.*", "*.*"}, false, "SUB\\B.TXT", 2},
        {{"*.DOC"}, false, "A.TXT", 0},
    };
    for (const auto &c : cases) {
        compact_test::fresh_run();
        // Patterns are stored in the run, so they are added only after fresh_run has emptied it.
        for (const char *p : c.patterns)
            add_pattern(p);
        // The index is the switch constant, while c.match_pathname is the column of the table; the
        // two merely share a name.
        if (c.match_pathname)
            compact_options.flag[match_pathname] = 1;
        // match_member looks at the current name and name part, so the member's header has to be
        // read first.
        read_member(kov::stored_member(c.stored, kov::to_bytes("x")));
        EXPECT_EQ(match_member(), c.expected) << c.stored << " " << testing::PrintToString(c.patterns);
    }
}

// Adding the same text again leaves the list as it was, so three calls give a count of 2 and the
// repeat takes no slot.
TEST_F(CompactReaderTest, PatternsAreKeptOnce)
{
    add_pattern("*.TXT");
    add_pattern("A.*");
    add_pattern("*.TXT");
    EXPECT_EQ(run.pattern_count, 2);
}

}  // namespace
