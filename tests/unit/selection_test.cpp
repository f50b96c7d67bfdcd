// selection_test.cpp -- DOS wildcards, path splitting, relative targets and member
// selection by patterns.
#include <gtest/gtest.h>

#include <string>

#include "archive/header_reader.h"
#include "dos/file_services.h"
#include "extract/names.h"
#include "extract/selection.h"
#include "full/options.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

// Each '?' stands for at most one character: FILE12345 has five after FILE, one more than the four
// marks can take. Fewer are accepted, but only before a dot or the end.
TEST(WildcardMatch, DosRules)
{
    struct Case {
        const char *name, *pattern;
        bool matches;
    } cases[] = {
        {"README.TXT", "*.*", true},
        {"README", "*.*", true},           // no dot
        {"A.B.C", "*.*", true},            // several dots
        {"README", "*", true},
        {"README.TXT", "*", false},        // '*' stops at the dot
        {"README", "README.*", true},
        {"README", "README.", true},
        {"README.TXT", "README.", false},
        {"FILE.TXT", "FILE????.TXT", true},  // '?' matches nothing at a dot
        {"FILE1.TXT", "FILE????.TXT", true},
        {"FILE12345.TXT", "FILE????.TXT", false},
        {"AXYZ.TXT", "A*B.TXT", true},     // characters after '*' up to the dot are ignored
        {"A.TXT", "A*B.TXT", true},
        {"README.TXT", "read*.txt", true}, // ASCII letters compare without case
        {"\x82TE.TXT", "\x90te.txt", false},  // only a-z are folded (CP437 e-acute, E-acute) ...
        {"\x82TE.TXT", "\x82te.txt", true},   // ... other bytes must be equal
        {"AB", "A?", true},
        {"A", "A?", true},                 // '?' matches nothing at the end
        {"ABC", "A?", false},
        {"", "*", true},
        {"X", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wildcard_match(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(SplitPath, DirectoryAndName)
{
    char dir[64], name[64];
    EXPECT_EQ(split_path("DOCS\\OLD\\C.TXT", dir, name), 9);
    EXPECT_STREQ(dir, "DOCS\\OLD\\");
    EXPECT_STREQ(name, "C.TXT");
    EXPECT_EQ(split_path("C:X.DAT", dir, name), 2);
    EXPECT_STREQ(name, "X.DAT");
    // Both buffers may be null when only the length is wanted, and a forward slash separates as
    // well.
    EXPECT_EQ(split_path("a/b", nullptr, nullptr), 2);
    EXPECT_EQ(split_path("PLAIN", dir, name), 0);
    EXPECT_STREQ(dir, "");
}

// Drives, leading separators and dot components are dropped, not resolved. A\..\..\X.DAT therefore
// becomes A\X.DAT: a ".." does not take the folder before it away, and no result can climb above
// the target. The separators that remain keep their kind, as in A/B\X.DAT.
TEST(StripPathPrefix, StaysBelowTheTarget)
{
    struct Case {
        const char *name, *relative;
    } cases[] = {
        {"C:\\TMP\\X.DAT", "TMP\\X.DAT"},
        {"..\\..\\X.DAT", "X.DAT"},
        {".\\X.DAT", "X.DAT"},
        {"\\X.DAT", "X.DAT"},
        {"/X.DAT", "X.DAT"},
        {"\\\\SERVER\\SHARE\\X.DAT", "SERVER\\SHARE\\X.DAT"},
        {"A\\..\\..\\X.DAT", "A\\X.DAT"},
        {"A/../B\\..\\X.DAT", "A/B\\X.DAT"},
        {"C:..\\X.DAT", "X.DAT"},
        {"D:C:\\X.DAT", "X.DAT"},
        {"..", ""},
        {"A\\..", "A"},
        {"...\\X.DAT", "X.DAT"},          // Windows reads "..." as two levels up
        {"A\\.. \\X.DAT", "A\\X.DAT"},    // and drops trailing blanks of a name
        {"A\\\\B", "A\\B"},
        {"..FILE.TXT", "..FILE.TXT"},     // dots inside a name are harmless
        {"DOCS\\B.TXT", "DOCS\\B.TXT"},
    };
    for (const Case &c : cases) {
        char out[512];
        strip_path_prefix(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.relative) << c.name;
    }
}

// A 16-byte buffer holds 15 characters and the closing zero; the rest of the 600 is dropped
// without an overrun.
TEST(StripPathPrefix, CutsToTheBuffer)
{
    std::string name(600, 'A');
    char out[16];
    strip_path_prefix(name.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(15, 'A'));
}

// Patterns are stored in the run's NameStore; selection reads the current header.
class SelectMember : public testing::Test {
protected:
    void SetUp() override
    {
        set_defaults();
        setup_name_store();
        lfn_mode = true;
    }
    void add(const char *pattern) { ASSERT_TRUE(store_name(pattern)); }
    uint16_t select(const char *name)
    {
        strcpy(name_buffer, name);
        return select_member();
    }
};

TEST_F(SelectMember, PatternWithoutDirectoryMatchesAnyFolder)
{
    add("*.TXT");
    EXPECT_EQ(select("A.TXT"), 1);
    EXPECT_EQ(select("DOCS\\B.TXT"), 1);
    EXPECT_EQ(select("B.DAT"), 0);
}

// With match_pathname at 1 a pattern without a directory stands for the top folder only, so the
// same *.TXT no longer finds DOCS\B.TXT.
TEST_F(SelectMember, PathnameSwitchNeedsTheSameFolder)
{
    options.match_pathname = 1;
    add("*.TXT");
    EXPECT_EQ(select("A.TXT"), 1);
    EXPECT_EQ(select("DOCS\\B.TXT"), 0);
}

TEST_F(SelectMember, PatternWithDirectory)
{
    add("DOCS\\*.TXT");
    // A pattern that names a directory behaves the same with the option off or on: the folder must
    // be equal, apart from case, and subfolders are not included.
    for (uint16_t pathname = 0; pathname < 2; ++pathname) {
        options.match_pathname = pathname;
        EXPECT_EQ(select("DOCS\\B.TXT"), 1);
        EXPECT_EQ(select("docs\\b.txt"), 1);
        EXPECT_EQ(select("DOCS\\OLD\\C.TXT"), 0);
        EXPECT_EQ(select("B.TXT"), 0);
    }
}

// With the value 2 the pattern is compared folder by folder, and everything below a match is
// selected. LIB* matches the folder LIBA and so takes X.C in it. In SRC\APP\LIBX.C it meets APP
// and fails, although the file name would fit.
TEST_F(SelectMember, SubtreesByTheirFirstFolder)
{
    options.match_pathname = 2;
    add("SRC\\LIB*");
    EXPECT_EQ(select("SRC\\LIBA\\X.C"), 1);
    EXPECT_EQ(select("SRC\\LIBA"), 1);
    EXPECT_EQ(select("SRC\\APP\\LIBX.C"), 0);
    EXPECT_EQ(select("SR"), 0);
}

// X.DAT fits both the first and the third pattern, and README.TXT the second and the third; the
// lower number is returned. The order in which patterns are stored therefore matters.
TEST_F(SelectMember, FirstMatchingPatternDecides)
{
    add("*.DAT");
    add("README.*");
    add("*.*");
    EXPECT_EQ(select("X.DAT"), 1);
    EXPECT_EQ(select("README.TXT"), 2);
    EXPECT_EQ(select("OTHER"), 3);
}

}  // namespace
