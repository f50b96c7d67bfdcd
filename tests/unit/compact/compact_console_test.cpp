// compact_console_test.cpp -- KOVSFX's questions, its comment filter, its list lines
// and its percentage.
#include <string>

#include <gtest/gtest.h>

#include "archive/current_header.h"
#include "archive/header_record.h"
#include "compact/compact_console.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "dos/text.h"
#include "compact_harness.h"
#include "expect_fatal.h"

// The compact self-extractor's modules under test.
using namespace compact;

namespace {

// fresh_run resets only the run and the switches. The header, the name and the comment are
// separate globals, so they are emptied here to keep one test's member out of the next test's
// output.
class CompactConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        compact_test::fresh_run();
        header = FileHeader{};
        name_buffer[0] = '\0';
        far_put8(comment_buffer, 0, 0);
    }
    void TearDown() override { compact_test::fresh_run(); }
};

// Any beginning of "yes" is accepted, in either case, but nothing longer: "ye" answers while
// "yesx" asks again. The caller prints the first question, so the prompt here appears once per
// unusable line, three times for the blank line, the spaces and "yesx".
TEST_F(CompactConsoleTest, AnswersToTheQuestion)
{
    const struct {
        const char *typed;
        int answer;
        const char *printed;
    } cases[] = {
        {"y\n", 1, ""},
        {"yes\n", 1, ""},
        {"  No\n", 0, ""},                               // leading spaces go
        {"\n   \nyesx\nye\n", 1, "Yes, No, or Quit? Yes, No, or Quit? Yes, No, or Quit? "},
        {"maybe\nn", 0, "Yes, No, or Quit? "},           // the last line needs no line feed
    };
    for (const auto &c : cases) {
        compact_test::TypedInput typed(c.typed);
        // -1 is neither answer, so a result that was never assigned cannot pass.
        int answer = -1;
        std::string text = compact_test::printed([&] { answer = ask_yes_no_quit(); });
        EXPECT_EQ(answer, c.answer) << c.typed;
        EXPECT_EQ(text, c.printed) << c.typed;
    }
}

// The end of input counts as quitting, since asking again could never get an answer. EXPECT_EXIT
// runs the call in a child process, so the exit does not end the test program.
TEST_F(CompactConsoleTest, QuitAndTheEndOfInputEndTheRunWithOne)
{
    for (const char *typed : {"qu\n", ""}) {
        compact_test::TypedInput input(typed);
        EXPECT_EXIT(ask_yes_no_quit(), testing::ExitedWithCode(1), "") << typed;
    }
}

// A buffer of 5 holds four characters and the terminator. The rest of the long line is dropped up
// to its line feed, otherwise the second read would return "efgh" instead of "next".
TEST_F(CompactConsoleTest, LongLinesAreCut)
{
    compact_test::TypedInput typed("abcdefghij\nnext\n");
    char line[5];
    EXPECT_EQ(read_console_line(line, sizeof line), 4);
    EXPECT_STREQ(line, "abcd");
    EXPECT_EQ(read_console_line(line, sizeof line), 4);
    EXPECT_STREQ(line, "next");
}

// Filtering replaces control characters and 0x7F with '?', one for one, but lets tab, carriage
// return and line feed through. '~' is 0x7E, the last character below the replaced 0x7F. Without
// the filter the text comes out unchanged.
TEST_F(CompactConsoleTest, CommentFilter)
{
    const char comment[] = "a\x1b[1m\tb\r\n\x7f\x01~";
    FarPtr far = far_alloc(sizeof comment);
    far_copy_in(far, comment, sizeof comment);
    EXPECT_EQ(compact_test::printed([&] { print_filtered(far, true); }), "a?[1m\tb\r\n??~");
    EXPECT_EQ(compact_test::printed([&] { print_filtered(far, false); }), comment);
    far_release(far);
}

// The number takes four columns plus the percent sign, and five backspaces return the cursor so
// that the next report overwrites it. 452 of 1000 is 45.2 and shows as 45. A total of 0 must not
// be divided by.
TEST_F(CompactConsoleTest, Percentage)
{
    const struct {
        int32_t total, done;
        const char *switches;
        const char *printed;
    } cases[] = {
        {1000, 0, "", "   0%\b\b\b\b\b"},
        {1000, 452, "", "  45%\b\b\b\b\b"},
        {1000, 1000, "", " 100%\b\b\b\b\b"},
        {0, 0, "", "   0%\b\b\b\b\b"},  // an empty member
        {1000, 452, "I", ""},
    };
    for (const auto &c : cases) {
        compact_test::fresh_run();
        // The switches column is only a yes or no here: any text in it turns the progress display
        // off.
        if (c.switches[0] != '\0')
            compact_options.flag[no_progress] = 1;
        run.progress_total = c.total;
        EXPECT_EQ(compact_test::printed([&] { report_progress(c.done); }), c.printed) << c.total << " " << c.done;
    }
}

// A member as read: its header fields, its name and where its name part starts.
void set_member(const char *name, uint16_t name_part, uint8_t host_os, uint8_t file_type, bool garbled)
{
    header.original_size = 1000;
    header.compressed_size = 452;
    // DOS stamps store seconds in steps of two, so an even value such as 10 comes back unchanged
    // in the list line.
    header.stamp = kov::dos_stamp(1997, 11, 16, 12, 30, 10);
    header.file_crc = 0x1234ABCD;
    // 0x21 is the read-only bit 0x01 and the archive bit 0x20, listed as "A--R" for a DOS member.
    // The Unix members below leave that column blank.
    header.file_attributes = 0x21;
    header.archiver_version = 6;
    header.method = 1;
    header.host_os = host_os;
    header.file_type = file_type;
    header.garbled = garbled;
    text_copy(name_buffer, name, name_size);
    // name_part is an offset into the name: 4 in "SUB\\LONGNAME.TEXT" skips "SUB\\". The run
    // points into name_buffer itself, so the pointer is good only for the name copied there.
    run.name_part = name_buffer + name_part;
}

const char list_heading[] = "  Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
                            "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n";

// The ratio is 452 / 1000. In the last column come the type letter, '+' for a member stored with a
// path, the method, and G when garbled.
TEST_F(CompactConsoleTest, ListLines)
{
    set_member("A.TXT", 0, host_ms_dos, type_binary, false);
    EXPECT_EQ(compact_test::printed(compact_list_member),
              std::string("Filename     ") + list_heading +
                  "A.TXT              1000        452 0.452 97-11-16 12:30:10 1234ABCD A--R B 1 \n");
    EXPECT_EQ(run.total_original, 1000);
    EXPECT_EQ(run.total_compressed, 452);

    // The run is not reset between the two calls, so the totals carry on to 1000 + 1000 = 2000.
    // The second name has 13 characters, one more than its column holds, and therefore gets a line
    // of its own.
    run.files_processed = 1;  // no heading after the first member
    set_member("SUB\\LONGNAME.TEXT", 4, host_unix, type_text, true);
    EXPECT_EQ(compact_test::printed(compact_list_member),
              "LONGNAME.TEXT\n"
              "                   1000        452 0.452 97-11-16 12:30:10 1234ABCD      T+1G\n");
    EXPECT_EQ(run.total_original, 2000);
}

// The verbose line shows the whole stored path instead of the name part, then the comment through
// the same filter, so the escape character becomes '?'. The archiver version 6 and the host name
// take the place of the file name on the line with the numbers.
TEST_F(CompactConsoleTest, VerboseListLine)
{
    run.verbose = true;
    const char comment[] = "note\x1b\n";
    far_copy_in(comment_buffer, comment, sizeof comment);
    set_member("SUB\\A.TXT", 4, host_unix, type_directory, false);
    EXPECT_EQ(compact_test::printed(compact_list_member),
              std::string("Pathname/Comment\nRev Host OS  ") + list_heading +
                  "SUB\\A.TXT   \nnote?\n 6  UNIX           1000        452 0.452 97-11-16 12:30:10 1234ABCD      D+1 \n");
}

}  // namespace
