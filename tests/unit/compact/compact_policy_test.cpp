// compact_policy_test.cpp -- KOVSFX's existing files: freshen, update and only-new
// with and without time stamps, the overwrite question, and missing directories.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "archive/current_header.h"
#include "compact/compact_extract.h"
#include "dos/file_services.h"
#include "dos/text.h"
#include "compact_harness.h"

// The compact self-extractor's modules under test.
using namespace compact;

namespace {

// check_existing_file and create_member_directories work on relative names, hence the private
// working directory. The header is cleared as well, because fresh_run leaves it alone and its
// stamp takes part in the decision.
class CompactPolicyTest : public testing::Test {
protected:
    void SetUp() override
    {
        compact_test::fresh_run();
        header = FileHeader{};
        folder_ = std::filesystem::path(compact_test::scratch_path("x")).parent_path();
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override
    {
        // The working directory is left before it is removed.
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
        compact_test::fresh_run();
    }
    // This sets the flags directly, without the parser. The position of a letter in
    // compact_switch_letters is used as the index, so letters must be capitals found in that
    // table.
    void set_switches(const std::string &letters)
    {
        for (char letter : letters)
            compact_options.flag[text_find(compact_switch_letters, letter)] = 1;
    }
    std::filesystem::path folder_, saved_;
};

// F refuses a missing file and U accepts it; for an existing one both want a newer member unless C
// is given. N refuses whatever exists. If no switch settles it, the question is asked after a
// remark on how the stamps compare. "Same or newer" speaks of the file on disk, so it appears for
// an older member and for an equal one.
TEST_F(CompactPolicyTest, ExistingFiles)
{
    enum Stamp { older, same, newer };  // the member's stamp against the file's
    const struct {
        const char *switches;
        bool exists;
        Stamp stamp;
        const char *typed;
        bool go_ahead;  // false: skip
        const char *printed;
    } cases[] = {
        {"F", false, newer, "", false, "A.TXT        does not exist, "},
        {"U", false, newer, "", true, ""},
        {"N", true, newer, "", false, "A.TXT        exists, "},
        {"U", true, older, "", false, "A.TXT        is same or newer, "},
        {"F", true, same, "", false, "A.TXT        is same or newer, "},
        {"UY", true, newer, "", true, ""},
        {"FCO", true, older, "", true, ""},  // c: the stamps do not count
        {"", true, older, "y\n", true, "A.TXT        is same or newer, Overwrite? "},
        {"", true, newer, "no\n", false, "A.TXT        exists, Overwrite? "},
        {"FC", true, older, "x\nYES\n", true, "A.TXT        is same or newer, Overwrite? Yes, No, or Quit? "},
    };
    for (const auto &c : cases) {
        compact_test::fresh_run();
        set_switches(c.switches);
        std::filesystem::remove("A.TXT");
        uint32_t on_disk = kov::dos_stamp(1997, 11, 16, 12, 0, 0);
        if (c.exists) {
            compact_test::write_file("A.TXT", kov::to_bytes("old"));
            FileInfo info;
            ASSERT_TRUE(get_file_info("A.TXT", info));
            // The file has just been written and carries the current time, so its stamp is read
            // back instead of assumed. The fixed date above serves only the cases without a file.
            on_disk = info.stamp;
        }
        // Packed stamps compare as plain numbers, so a difference of one is enough to be older or
        // newer.
        header.stamp = c.stamp == older ? on_disk - 1 : c.stamp == same ? on_disk : on_disk + 1;
        // Cases that should not ask get empty input. An unexpected question would then meet the
        // end of input and end the run instead of passing unnoticed.
        compact_test::TypedInput typed(c.typed);
        // The result starts as the opposite of what is expected, so only the call itself can make
        // it match.
        bool result = !c.go_ahead;
        std::string text = compact_test::printed([&] { result = check_existing_file("A.TXT"); });
        EXPECT_EQ(result, c.go_ahead) << c.switches << " " << c.exists << " " << c.stamp;
        EXPECT_EQ(text, c.printed) << c.switches << " " << c.exists << " " << c.stamp;
    }
}

// Both NEW and NEW\\SUB are missing, yet a single "y" has to cover them: a second question would
// find no input left. A.TXT is the file's name and is not made into a directory.
TEST_F(CompactPolicyTest, MissingDirectoriesAskOnce)
{
    compact_test::TypedInput typed("y\n");
    std::string text = compact_test::printed([] { create_member_directories("NEW\\SUB\\A.TXT", type_binary); });
    EXPECT_EQ(text, "NEW\\SUB\\A.TXT, Create this directory? ");
    EXPECT_TRUE(std::filesystem::is_directory("NEW/SUB"));
}

TEST_F(CompactPolicyTest, MissingDirectoriesWithoutAsking)
{
    for (const char *switches : {"M", "Y"}) {
        compact_test::fresh_run();
        set_switches(switches);
        // Once NEW exists there is nothing to ask about, so it is removed to give the second
        // switch a real trial.
        std::filesystem::remove_all("NEW");
        std::string text = compact_test::printed([] { create_member_directories("NEW\\SUB\\DIR", type_directory); });
        EXPECT_EQ(text, "") << switches;
        EXPECT_TRUE(std::filesystem::is_directory("NEW/SUB/DIR")) << switches;  // a directory member is made too
    }
}

// Refusing leaves nothing behind, not even the first level of the path.
TEST_F(CompactPolicyTest, DeclinedDirectoryIsNotMade)
{
    compact_test::TypedInput typed("n\n");
    std::string text = compact_test::printed([] { create_member_directories("NEW\\A.TXT", type_binary); });
    EXPECT_EQ(text, "NEW\\A.TXT, Create this directory? ");
    EXPECT_FALSE(std::filesystem::exists("NEW"));
}

// Y answers the question in advance, so the only output is the failure. The message names the
// member's whole path, not the part that is in the way, and the call returns instead of ending the
// run.
TEST_F(CompactPolicyTest, AFileInTheWayOfADirectory)
{
    compact_test::write_file("NEW", kov::to_bytes("a file"));
    set_switches("Y");
    std::string text = compact_test::printed([] { create_member_directories("NEW\\A.TXT", type_binary); });
    EXPECT_EQ(text, "Can't make directory NEW\\A.TXT\n");
}

}  // namespace
