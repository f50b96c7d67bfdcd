// format_test.cpp -- the formatter prints every format the program uses.
#include <gtest/gtest.h>

#include "dos/format.h"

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
