// listing_test.cpp -- the ratio and attribute columns of the listing.
#include <gtest/gtest.h>

#include "dos/ratio.h"
#include "extract/list_fields.h"
#include "extract/listing.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

TEST(RatioPermille, Cases)
{
    struct Case {
        int32_t part, whole;
        uint16_t expected;
    } cases[] = {
        {0, 0, 0},             // an empty member
        {452, 1000, 452},
        {1003, 1000, 1003},    // a member that grew
        {1, 3, 333},
        {2, 3, 667},           // rounded half up
        {20, 50, 400},
        {2000000000, 2000000000, 1000},  // too large to multiply: the whole shrinks instead
        {214748364, 214748365, 1000},
        {5, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ratio_permille(c.part, c.whole), c.expected) << c.part << "/" << c.whole;
}

TEST(AttributeString, Bits)
{
    char text[5];
    attribute_string(0x00, text);
    EXPECT_STREQ(text, "---W");
    attribute_string(0x21, text);
    EXPECT_STREQ(text, "A--R");
    attribute_string(0x37, text);  // the directory bit never shows
    EXPECT_STREQ(text, "ASHR");
    attribute_string(0x10, text);
    EXPECT_STREQ(text, "---W");
}

}  // namespace
