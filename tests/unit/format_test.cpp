// format_test.cpp -- the formatter prints every format the program uses.
#include <gtest/gtest.h>

#include "dos/format.h"
#include "dos/shown_text.h"

namespace {

// Hands its variable arguments on as a va_list to format_text_list, so that a test can compare a
// whole result in one expression. The text must fit the 256-byte local buffer and is returned as a
// copy.
std::string formatted(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    format_text_list(text, sizeof text, format, args);
    va_end(args);
    return text;
}

TEST(Format, Conversions)
{
    EXPECT_EQ(formatted("%-12s|", "README.TXT"), "README.TXT  |");
    EXPECT_EQ(formatted("%10ld|", (int32_t)-123456), "   -123456|");
    EXPECT_EQ(formatted("%08lX", (uint32_t)0xABCDEF), "00ABCDEF");
    EXPECT_EQ(formatted("%08lX", (uint32_t)0xFFFFFFFFu), "FFFFFFFF");
    EXPECT_EQ(formatted("%u.%03u", 1u, 3u), "1.003");
    EXPECT_EQ(formatted("%03d) ", 7), "007) ");
    EXPECT_EQ(formatted("%5d files", 12), "   12 files");
    // The l conversions take 32-bit arguments. This value is ten digits wide in a field of 6: a
    // width pads but never cuts.
    EXPECT_EQ(formatted("%6lu", (uint32_t)4000000000u), "4000000000");
    EXPECT_EQ(formatted("%ld", (int32_t)INT32_MIN), "-2147483648");
    EXPECT_EQ(formatted("%c%c", 'A', '+'), "A+");
    EXPECT_EQ(formatted("%4d%%", 89), "  89%");
    EXPECT_EQ(formatted("%4s|", ""), "    |");
    EXPECT_EQ(formatted("%2d  %-8s ", 6, "UNIX"), " 6  UNIX     ");
    EXPECT_EQ(formatted("%s", nullptr), "");
    // The sign counts towards the zero-padded width, which leaves two digits for the 5.
    EXPECT_EQ(formatted("%03d", -5), "-05");
}

TEST(Format, BoundedOutputIsCutAndTerminated)
{
    char text[8];
    // The return value is the uncut length, 9 for "long text" plus 9 for " and more". The 8-byte
    // buffer keeps seven characters and the zero.
    uint16_t length = format_text(text, sizeof text, "%s and more", "long text");
    EXPECT_EQ(length, 18);
    EXPECT_STREQ(text, "long te");
}

}  // namespace

namespace {

// Names and comments as the host shows them: whole UTF-8 characters from U+00A0 up
// pass, every other byte that a terminal could act on is one '?'.
TEST(Format, ShownTextOnTheHost)
{
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"\x1b[2J\x07", "?[2J?"},
        {"del\x7f", "del?"},
        {"csi\x9b" "2J", "csi?2J"},                  // the raw 8-bit CSI
        {"enc\xc2\x9b" "2J", "enc??2J"},             // the CSI encoded as U+009B
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},            // the first character past them
        {"\xc3\x9c" "bung", "\xc3\x9c" "bung"},      // U with diaeresis
        {"\xe6\x96\x87", "\xe6\x96\x87"},            // a CJK character
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},    // past the 16-bit plane
        {"over\xc0\x9b", "over??"},                  // an overlong CSI
        {"sur\xed\xa0\x80", "sur???"},               // a surrogate
        {"big\xf4\x90\x80\x80", "big????"},          // past U+10FFFF
        {"cut\xe6\x96", "cut??"},                    // a sequence the text's end cuts
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatted("%?s", c.text), c.shown) << c.text;
        char copied[64];
        copy_shown(copied, c.text, sizeof copied, false);
        EXPECT_EQ(std::string(copied), c.shown) << c.text;
    }
    // A padded field keeps its width: each byte replaced is one '?'.
    EXPECT_EQ(formatted("%?-8s|", "a\x1b" "b"), "a?b     |");
    // A comment keeps its layout characters; a name does not.
    char copied[16];
    copy_shown(copied, "a\tb\r\nc", sizeof copied, true);
    EXPECT_EQ(std::string(copied), "a\tb\r\nc");
    copy_shown(copied, "a\tb\r\nc", sizeof copied, false);
    EXPECT_EQ(std::string(copied), "a?b??c");
    // A character that would not fit whole is left out.
    copy_shown(copied, "ab\xe6\x96\x87", 5, false);
    EXPECT_EQ(std::string(copied), "ab");
}

}  // namespace
