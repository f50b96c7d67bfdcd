// compact_extract_test.cpp -- KOVSFX's members from the archive to their files:
// written, tested, refused when garbled without a password, and a CRC that does not
// match counted.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "archive/current_header.h"
#include "compact/compact_extract.h"
#include "compact/compact_reader.h"
#include "dos/file_services.h"
#include "dos/text.h"
#include "compact_harness.h"
#include "fixtures.h"

// The compact self-extractor's modules under test.
using namespace compact;

namespace {

// Archive and members use relative names, so each test works inside a scratch folder of its own,
// and nothing it extracts lands in the directory the tests were started from.
class CompactExtractTest : public testing::Test {
protected:
    void SetUp() override
    {
        compact_test::fresh_run();
        // scratch_path creates the folder and returns a file path in it. The file "x" is never
        // made, only its parent is wanted.
        folder_ = std::filesystem::path(compact_test::scratch_path("x")).parent_path();
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override
    {
        // The archive is closed and the old working directory restored before the folder goes, so
        // that the process is never left standing in a deleted directory.
        close_stream(archive_file);
        archive_file = nullptr;
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
        compact_test::fresh_run();
    }
    // Positions the archive at the member's data, as the member loop does.
    void read_member(const kov::MemberSpec &member)
    {
        // The first header read takes the archive's main header and the second the member's. After
        // both, the stream stands at the member's data and the globals describe that member, which
        // is what the extract and test calls start from.
        compact_test::write_file("SETUP.EXE", e2e::archive_of({member}));
        archive_file = open_stream("SETUP.EXE", "rb");
        ASSERT_NE(archive_file, nullptr);
        ASSERT_TRUE(read_next_header(true));
        ASSERT_TRUE(read_next_header(false));
    }
    std::filesystem::path folder_, saved_;
};

// A missing file reads as an empty string, so comparing with a non-empty text also proves that the
// file exists.
std::string contents(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The CRC is taken before garbling because it is checked against the decrypted data. The modifier
// stored in the member must be the one used for garbling, or even the right password would give a
// data error.
kov::MemberSpec garbled(const std::string &text, const std::string &password)
{
    kov::MemberSpec member = kov::stored_member("A.TXT", kov::to_bytes(text));
    member.file_crc = kov::crc32_of(member.data);
    member.flags = kov::flag_garbled;
    member.password_modifier = 0x5A;
    kov::garble(member.data, password, member.password_modifier);
    return member;
}

// A result of 1 means the member was processed, even with a data error, which only raises
// error_count. A garbled member without a password is skipped with 0, leaves no file and is not
// counted as an error.
TEST_F(CompactExtractTest, Members)
{
    kov::MemberSpec damaged = kov::stored_member("A.TXT", kov::to_bytes("hello"));
    damaged.file_crc = 0x12345678;
    const struct {
        const char *why;
        kov::MemberSpec member;
        const char *password;  // the g switch with it, or none
        int result;
        const char *printed;
        const char *written;  // the file's contents, or none
        uint16_t errors;
    } cases[] = {
        {"stored", kov::stored_member("A.TXT", kov::to_bytes("hello")), nullptr, 1, "Extracting A.TXT, OK   \n", "hello", 0},
        {"CRC", damaged, nullptr, 1, "Extracting A.TXT, Data error!\n", "hello", 1},  // the file stays
        {"no password", garbled("hello", "PW"), nullptr, 0, "File is encrypted, Skipped A.TXT\n", nullptr, 0},
        {"password", garbled("hello", "PW"), "PW", 1, "Extracting A.TXT, OK   \n", "hello", 0},
        {"wrong password", garbled("hello", "PW"), "XY", 1, "Extracting A.TXT, Data error!\n", nullptr, 1},
    };
    for (const auto &c : cases) {
        compact_test::fresh_run();
        // A file left by the previous case would bring up the overwrite question and change the
        // printed text.
        std::filesystem::remove("A.TXT");
        // Progress would mix percentages and backspaces into the text compared below.
        compact_options.flag[no_progress] = 1;
        run.with_paths = true;
        if (c.password != nullptr) {
            compact_options.flag[ungarble] = 1;
            run.password = c.password;
        }
        read_member(c.member);
        int result = -1;
        std::string text = compact_test::printed([&] { result = compact_extract_member(); });
        EXPECT_EQ(result, c.result) << c.why;
        EXPECT_EQ(text, c.printed) << c.why;
        // The wrong password gives result 1 but unpredictable contents, so neither branch applies
        // and the file is not examined.
        if (c.written != nullptr)
            EXPECT_EQ(contents("A.TXT"), c.written) << c.why;
        else if (c.result == 0)
            EXPECT_FALSE(std::filesystem::exists("A.TXT")) << c.why;
        EXPECT_EQ(run.error_count, c.errors) << c.why;
        EXPECT_STREQ(run.current_target, "") << c.why;  // nothing left for the exit handler
        // The next pass rewrites SETUP.EXE and assigns archive_file anew, so this stream has to be
        // closed first or its handle would be lost.
        close_stream(archive_file);
        archive_file = nullptr;
    }
}

// The member carries a path so that the test also notices a directory made by mistake, not just a
// written file.
TEST_F(CompactExtractTest, TestingWritesNothing)
{
    compact_options.flag[no_progress] = 1;
    read_member(kov::stored_member("SUB\\A.TXT", kov::to_bytes("hello")));
    int result = -1;
    std::string text = compact_test::printed([&] { result = compact_test_member(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text, "Testing SUB\\A.TXT\nOK   \n");
    EXPECT_FALSE(std::filesystem::exists("SUB"));
}

// The leading ".." is dropped from the stored path, so the member ends up in OUT\\SUB. Had it been
// kept, OUT\\..\\SUB would be the SUB beside OUT, and the check that SUB does not exist would
// fail.
TEST_F(CompactExtractTest, StoredPathsBelowTheTarget)
{
    compact_options.flag[no_progress] = 1;
    // OUT\\SUB is missing, and without this switch the run would stop to ask before making it.
    compact_options.flag[assume_yes] = 1;
    run.with_paths = true;
    text_copy(run.target_directory, "OUT\\", compact_path_size);
    std::filesystem::create_directory("OUT");
    read_member(kov::stored_member("..\\SUB\\A.TXT", kov::to_bytes("hi")));
    std::string text = compact_test::printed([] { compact_extract_member(); });
    EXPECT_EQ(contents("OUT/SUB/A.TXT"), "hi");
    EXPECT_FALSE(std::filesystem::exists("SUB"));
    EXPECT_NE(text.find("OK   \n"), std::string::npos) << text;
}

}  // namespace
