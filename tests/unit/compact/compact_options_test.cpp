// compact_options_test.cpp -- KOVSFX's command line: the prefix the first switch
// fixes, switch letters and the password after g, the target directory, the file
// arguments, the built-in line and the refusals.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/builtin_command_line.h"
#include "archive/current_header.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "dos/text.h"
#include "compact_harness.h"
#include "expect_fatal.h"

// The compact self-extractor's modules under test.
using namespace compact;

namespace {

// The letters whose flags are set, in the order of the switch table.
std::string flags_set()
{
    std::string letters;
    for (uint8_t i = 0; i < compact_switch_count; ++i)
        if (compact_options.flag[i])
            letters += compact_switch_letters[i];
    return letters;
}

std::vector<std::string> file_args()
{
    return std::vector<std::string>(run.file_args, run.file_args + run.file_arg_count);
}

class CompactOptionsTest : public testing::Test {
protected:
    void SetUp() override { compact_test::fresh_run(); }
    void TearDown() override { compact_test::fresh_run(); }

    // The arguments stay alive for the test: the run points into them.
    void parse(const std::vector<std::string> &args)
    {
        for (const std::string &a : args) {
            storage_.push_back(a);
            process_argument(storage_.back().data());
        }
    }
    std::deque<std::string> storage_;
};

TEST_F(CompactOptionsTest, ArgumentsAsTheyAreTaken)
{
    const struct {
        std::vector<std::string> args;
        std::string flags, target, password;
        std::vector<std::string> files;
    } cases[] = {
        {{"-y", "/o"}, "Y", "", "", {"/o"}},                 // the first switch fixes the prefix
        {{"/x", "-o"}, "X", "", "", {"-o"}},
        {{"-ELtvx"}, "ELTVX", "", "", {}},                   // letters in either case
        {{"-gSECRETy"}, "G", "", "SECRETy", {}},             // the rest of the group is the password
        {{"-yg", "-ox"}, "XGOY", "", "", {}},                // g last: no password
        {{"-gPW", "-g"}, "G", "", "PW", {}},                 // a bare g keeps the password given
        {{"--", "-y"}, "", "", "", {"-y"}},                  // "--" ends the switches
        {{"-y", "//"}, "Y", "", "", {"//"}},                 // "//" is no switch after '-'
        {{"-", "-s"}, "S", "", "", {}},                      // a lone prefix sets nothing
        {{"C:\\GAMES\\", "*.TXT"}, "", "C:\\GAMES\\", "", {"*.TXT"}},
        {{"A:"}, "", "A:", "", {}},
        {{"OUT/"}, "", "", "", {"OUT/"}},                    // '/' does not end a directory
        {{"*.TXT", "SUB\\"}, "", "", "", {"*.TXT", "SUB\\"}},  // a directory only before any file
        {{"D:\\", "E:\\"}, "", "D:\\", "", {"E:\\"}},        // and only one
        {{""}, "", "", "", {}},                              // an empty argument names nothing
    };
    for (const auto &c : cases) {
        compact_test::fresh_run();
        parse(c.args);
        std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(flags_set(), c.flags) << context;
        EXPECT_STREQ(run.target_directory, c.target.c_str()) << context;
        EXPECT_STREQ(run.password != nullptr ? run.password : "", c.password.c_str()) << context;
        EXPECT_EQ(file_args(), c.files) << context;
    }
}

TEST_F(CompactOptionsTest, HelpLetters)
{
    parse({"-?"});
    EXPECT_TRUE(help_wanted());
    compact_test::fresh_run();
    parse({"/h"});
    EXPECT_TRUE(help_wanted());
    compact_test::fresh_run();
    parse({"-yz"});
    EXPECT_FALSE(help_wanted());
}

TEST_F(CompactOptionsTest, BuiltInLineFeedsTheSameParser)
{
    const char comment[] = "))-y -gPW C:\\X\\ *.DOC\nWelcome";
    FarPtr far = far_alloc(sizeof comment);
    far_copy_in(far, comment, sizeof comment);
    uint16_t shown_from = apply_builtin_command_line(far, process_argument);
    EXPECT_STREQ(comment + shown_from, "Welcome");
    EXPECT_EQ(flags_set(), "GY");
    EXPECT_STREQ(run.password, "PW");
    EXPECT_STREQ(run.target_directory, "C:\\X\\");
    EXPECT_EQ(file_args(), std::vector<std::string>{"*.DOC"});
    compact_test::fresh_run();  // before the words it points into go
    far_release(far);
}

TEST_F(CompactOptionsTest, UnknownLetterShowsTheHelpAndEndsWithOne)
{
    run.program_name = "SETUP.EXE";
    EXPECT_FATAL(parse({"-yq"}), 1,
                 "KOVSFX 2\\.50a - KOV Archive Self-Extractor\\. SETUP\\.EXE -\\? for help\\.\n"
                 "Copyright .*\n\nBad switch or command: Q\n\nUsage: KOVSFX ");
}

TEST_F(CompactOptionsTest, SixtyFiveFileArgumentsAreTooMany)
{
    std::vector<std::string> args(max_file_args, "A.TXT");
    parse(args);
    EXPECT_EQ(run.file_arg_count, max_file_args);
    text_copy(archive_path, "SETUP.EXE", archive_path_size);
    // No banner yet: the fatal path names the archive first.
    EXPECT_FATAL(parse({"B.TXT"}), 1, "Processing archive: SETUP\\.EXE\n\nToo many arguments\n");
    archive_path[0] = '\0';
}

}  // namespace
