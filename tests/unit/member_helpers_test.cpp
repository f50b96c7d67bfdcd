// member_helpers_test.cpp -- the padded names of member lines, and deletion that
// never touches anything but a regular file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dos/file_services.h"
#include "extract/display_name.h"
#include "extract/extract_member.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

// Each component claims 13 columns and the total stops at 26: A.TXT (5 characters) gets 8 blanks,
// DOCS\A.TXT (10) gets 16. A longer name, such as the 16 characters of VERYLONGNAME.TXT, is
// neither cut nor padded, and an empty one still fills 13 columns.
TEST(DisplayName, ThirteenColumnsPerComponentAtMostTwentySix)
{
    EXPECT_EQ(std::string(display_name("A.TXT")), "A.TXT        ");
    EXPECT_EQ(std::string(display_name("DOCS\\A.TXT")), "DOCS\\A.TXT                ");
    // Four components would ask for 52 columns; the cap of 26 leaves 26 - 11 = 15 blanks.
    EXPECT_EQ(std::string(display_name("A\\B\\C\\D.TXT")), "A\\B\\C\\D.TXT" + std::string(15, ' '));
    EXPECT_EQ(std::string(display_name("\\A.TXT")), "\\A.TXT       ");  // a leading backslash adds no column
    EXPECT_EQ(std::string(display_name("VERYLONGNAME.TXT")), "VERYLONGNAME.TXT");
    EXPECT_EQ(std::string(display_name("")), "             ");
}

class Deletion : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time out of each other's folder.
        folder = testing::TempDir() + "kov_deletion_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0755);
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    std::string make_file(const char *name)
    {
        std::string path = folder + "/" + name;
        FILE *f = fopen(path.c_str(), "w");
        fputs("x", f);
        fclose(f);
        return path;
    }
    std::string folder;
};

TEST_F(Deletion, RemovesARegularFile)
{
    std::string path = make_file("PLAIN.TXT");
    EXPECT_TRUE(delete_file(path.c_str()));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(Deletion, LeavesDevicesFoldersAndLinks)
{
    struct stat before;
    ASSERT_EQ(stat("/dev/null", &before), 0);
    EXPECT_FALSE(delete_file("NUL"));
    EXPECT_FALSE(delete_file("/dev/null"));
    discard_partial_output("NUL");
    discard_partial_output("/dev/null");
    struct stat after;
    ASSERT_EQ(stat("/dev/null", &after), 0);
    // Run as root, a plain unlink of the device could succeed, so the node itself is compared:
    // still a character device, with the mode it had before.
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_mode, before.st_mode);

    std::string sub = folder + "/SUB";
    mkdir(sub.c_str(), 0755);
    EXPECT_FALSE(delete_file(sub.c_str()));
    std::string target = make_file("TARGET.TXT");
    std::string link = folder + "/LINK.TXT";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The link leads to a regular file, so a check that follows links would accept it; the link
    // itself has to be judged.
    EXPECT_FALSE(delete_file(link.c_str()));
    EXPECT_EQ(access(target.c_str(), F_OK), 0);
}

TEST_F(Deletion, ReadOnlyFileStaysUnlessItsAttributeIsCleared)
{
    std::string path = make_file("RO.TXT");
    ASSERT_TRUE(set_attributes(path.c_str(), attribute_read_only));
    EXPECT_FALSE(delete_file(path.c_str()));  // as on DOS, even for root
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    // discard_partial_output has to get rid of the same read-only file that delete_file has just
    // refused.
    discard_partial_output(path.c_str());
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
