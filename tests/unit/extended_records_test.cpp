// extended_records_test.cpp -- the tagged records of the extended headers: parsing
// with every bound checked, and the Linux readers keeping them, passing other
// writers' headers by and refusing damaged ones of ours.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "archive/archive_format.h"
#include "archive/extended_headers.h"
#include "archive/extended_records.h"
#include "archive/header_record.h"
#include "dos/file_services.h"
#include "../support/unix_records.h"
#include "archive_writer.h"

namespace {

using kov::Bytes;
using namespace kov_records;

// Builds extended headers byte by byte and tests them at two levels: parse_extended_header on one
// header in memory, and skip_extended_headers on a whole chain in a file. The parser adds to the
// records it is given, so they are cleared before first use. The chain tests work through globals:
// header_buffer supplies the file type, current_records receives what the latest chain held, and
// stored_command keeps the first main header's command, so the order of reads matters there.
Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length is passed as 16 bits, so data must stay below 65536 bytes or its size would wrap.
ExtendedParse parse(const Bytes &data, ExtendedRecords &records)
{
    return parse_extended_header(data.data(), uint16_t(data.size()), records);
}

TEST(ExtendedRecords, TakesModeLinkAndCommand)
{
    ExtendedRecords records;
    clear_extended_records(records);
    Bytes data = extended_header({mode_record(0755), link_record("../lib/libx.so.1"),
                                  run_record({"./install.sh", "--prefix", "/opt"})});
    ASSERT_EQ(parse(data, records), ExtendedParse::taken);
    EXPECT_TRUE(records.has_mode);
    EXPECT_EQ(records.mode, 0755);
    EXPECT_TRUE(records.is_link);
    EXPECT_STREQ(records.link_target, "../lib/libx.so.1");
    ASSERT_EQ(records.run_word_count, 3);
    // The words lie end to end, each with its own zero: 12 + 1, 8 + 1 and 4 + 1 make 27 bytes.
    // Both strings need an explicit length because of the zeros inside.
    EXPECT_EQ(std::string(records.run_words, 12 + 1 + 8 + 1 + 4 + 1),
              std::string("./install.sh\0--prefix\0/opt\0", 27));
}

TEST(ExtendedRecords, SkipsUnknownTagsAndKeepsEarlierHeaders)
{
    ExtendedRecords records;
    clear_extended_records(records);
    ASSERT_EQ(parse(extended_header({mode_record(0644)}), records), ExtendedParse::taken);
    // A later header adds to the first; tags unknown here are passed by their length.
    Bytes later = extended_header({record(0x7F, Bytes(40, 0xEE)), record(0x00, {}), link_record("x")});
    ASSERT_EQ(parse(later, records), ExtendedParse::taken);
    EXPECT_TRUE(records.has_mode);
    EXPECT_EQ(records.mode, 0644);
    EXPECT_STREQ(records.link_target, "x");
    // The signature alone is a header of ours without records.
    EXPECT_EQ(parse(Bytes{'K', 'X'}, records), ExtendedParse::taken);
}

struct BadHeader {
    const char *what;
    Bytes data;
    // A header is foreign when it lacks the signature K X and so belongs to another writer. It is
    // malformed when it has the signature but its records break a rule.
    ExtendedParse result;
};

TEST(ExtendedRecords, HostileHeadersGiveNothing)
{
    Bytes max_words;
    std::vector<std::string> words(33, "w");
    // After K X, each record is a tag byte, a length of two bytes with the low one first, and the
    // payload. 01 03 00 ED thus promises three bytes and has one. The unknown tag 40 claims FF FF,
    // or 65535 bytes, so the bound has to hold for skipped records too, and adding such a length
    // in 16 bits would wrap.
    const BadHeader cases[] = {
        {"no signature", Bytes{'K', 'Y', 1, 2, 0, 0xED, 0x01}, ExtendedParse::foreign},
        {"one byte", Bytes{'K'}, ExtendedParse::foreign},
        {"empty", Bytes{}, ExtendedParse::foreign},
        {"record head cut", joined({extended_header({mode_record(0755)}), Bytes{0x01, 0x02}}), ExtendedParse::malformed},
        {"payload past the end", joined({Bytes{'K', 'X', 0x01, 0x03, 0x00, 0xED}}), ExtendedParse::malformed},
        {"unknown tag past the end", Bytes{'K', 'X', 0x40, 0xFF, 0xFF, 1, 2, 3}, ExtendedParse::malformed},
        {"mode of 3 bytes", extended_header({record(0x01, {0xED, 0x01, 0x00})}), ExtendedParse::malformed},
        {"mode with file type bits", extended_header({mode_record(0100755)}), ExtendedParse::malformed},
        {"empty link", extended_header({link_record("")}), ExtendedParse::malformed},
        {"link with a zero", extended_header({record(0x02, {'a', 0, 'b'})}), ExtendedParse::malformed},
        {"link of 512 bytes", extended_header({link_record(std::string(512, 'a'))}), ExtendedParse::malformed},
        {"command without its zero", extended_header({record(0x03, {'a', 'b'})}), ExtendedParse::malformed},
        {"command with an empty word", extended_header({record(0x03, {'a', 0, 0})}), ExtendedParse::malformed},
        {"command of 33 words", extended_header({run_record(words)}), ExtendedParse::malformed},
    };
    for (const BadHeader &c : cases) {
        ExtendedRecords records;
        clear_extended_records(records);
        // Mode 0600 plays the part of an earlier header's record. In the case with a cut record
        // head, a good mode 0755 comes before the damage, so the parser may store nothing until
        // the whole header has proved sound.
        records.has_mode = true;
        records.mode = 0600;
        EXPECT_EQ(parse(c.data, records), c.result) << c.what;
        // A header that fails keeps nothing of its own, not even its good records.
        EXPECT_EQ(records.mode, 0600) << c.what;
        EXPECT_FALSE(records.is_link) << c.what;
        EXPECT_EQ(records.run_word_count, 0) << c.what;
    }
    ExtendedRecords records;
    clear_extended_records(records);
    // The largest link and command that pass, one step below the 512 bytes and 33 words refused
    // above.
    EXPECT_EQ(parse(extended_header({link_record(std::string(511, 'a'))}), records), ExtendedParse::taken);
    words.pop_back();
    EXPECT_EQ(parse(extended_header({run_record(words)}), records), ExtendedParse::taken);
    EXPECT_EQ(records.run_word_count, 32);
}

// The chain after a record, read as the Linux readers read it.
class ChainTest : public testing::Test {
protected:
    void TearDown() override
    {
        close_stream(stream_);
        std::remove(path_.c_str());
    }
    // Reads the chain after a record of the given file type; the stream must stand
    // at the byte after the chain's end.
    bool read_chain(const std::vector<Bytes> &headers, uint8_t file_type, const Bytes &raw_chain = {})
    {
        Bytes chain = raw_chain;
        if (raw_chain.empty()) {
            // header_record writes the chain after a basic header: keep only the chain.
            Bytes record = kov::header_record(Bytes{1}, headers);
            // Skipped are the 4 bytes in front of the basic header, its single byte and the 4
            // bytes after it, which leaves the chain.
            chain.assign(record.begin() + 4 + 1 + 4, record.end());
        }
        chain.push_back(0xAB);  // the member's first data byte
        // The temporary stream is closed at the end of this statement, so the data is in the file
        // before it is opened for reading.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char *>(chain.data()), std::streamsize(chain.size()));
        close_stream(stream_);
        stream_ = open_stream(path_.c_str(), "rb");
        basic_header_size = 30;
        // skip_extended_headers is handed only the stream. The file type reaches it through this
        // buffer and decides whether a command is kept.
        header_buffer[6] = file_type;
        bool ok = skip_extended_headers(stream_);
        if (ok)
            EXPECT_EQ(stream_get(stream_), 0xAB);
        return ok;
    }
    std::string path_ = (std::filesystem::temp_directory_path() / ("kov_chain_" + std::to_string(getpid()))).string();
    Stream *stream_ = nullptr;
};

TEST_F(ChainTest, KeepsOursAndPassesOthers)
{
    // The run of K bytes starts with the first signature byte but not the second, so it counts as
    // foreign. Our header is third of four and must be found between the others.
    ASSERT_TRUE(read_chain({Bytes(3000, 'K'), Bytes{'Z', 'Z', 1}, extended_header({mode_record(0751)}), Bytes(10, 0)},
                           type_binary));
    EXPECT_TRUE(current_records.has_mode);
    EXPECT_EQ(current_records.mode, 0751);
    // The next record starts empty.
    ASSERT_TRUE(read_chain({}, type_binary));
    EXPECT_FALSE(current_records.has_mode);
}

TEST_F(ChainTest, DamagedHeadersOfOursFailTheRead)
{
    Bytes good = extended_header({mode_record(0755)});
    // The chain is laid out by hand: a two-byte length (07 00 here), the header, its four-byte
    // CRC-32 with the low byte first, and a zero length as the end. Only the check value is wrong,
    // by one bit.
    Bytes chain = {uint8_t(good.size()), 0};
    chain.insert(chain.end(), good.begin(), good.end());
    uint32_t wrong = kov::crc32_of(good) ^ 1u;
    for (int i = 0; i < 4; ++i)
        chain.push_back(uint8_t(wrong >> (8 * i)));
    chain.push_back(0);
    chain.push_back(0);
    EXPECT_FALSE(read_chain({}, type_binary, chain)) << "a wrong check value";
    // header_record supplies a matching check value here, so it is the parser that must object:
    // the record claims 5 bytes and has 1.
    EXPECT_FALSE(read_chain({Bytes{'K', 'X', 0x01, 0x05, 0x00, 1}}, type_binary)) << "a record past the header";
    // The length promises 16 bytes, but only three and the appended 0xAB follow.
    EXPECT_FALSE(read_chain({}, type_binary, Bytes{0x10, 0x00, 'K', 'X', 1})) << "the file ends inside it";
}

TEST_F(ChainTest, OnlyTheFirstMainHeaderGivesTheCommand)
{
    // The member is read first, while stored_command is still empty. This needs a process in which
    // no main header has been read before.
    ASSERT_TRUE(read_chain({extended_header({run_record({"evil"})})}, type_binary));
    EXPECT_EQ(current_records.run_word_count, 0) << "a member carries no command";
    EXPECT_EQ(stored_command.run_word_count, 0);
    ASSERT_TRUE(read_chain({extended_header({run_record({"./install.sh", "-q"})})}, type_comment_header));
    ASSERT_EQ(stored_command.run_word_count, 2);
    EXPECT_STREQ(stored_command.run_words, "./install.sh");
    ASSERT_TRUE(read_chain({extended_header({run_record({"later"})})}, type_comment_header));
    EXPECT_STREQ(stored_command.run_words, "./install.sh") << "a later volume's main header changes nothing";
}

}  // namespace
