// crc32_test.cpp -- the build's crc32_update against the one-table step, for every
// length and alignment a block can have.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "archive/crc32.h"

namespace {

uint32_t stepwise(uint32_t value, const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        value = crc32_step(value, p[i]);
    return value;
}

TEST(Crc32Update, MatchesTheTableStep)
{
    std::vector<uint8_t> data(70000);
    std::mt19937 random(3);
    for (uint8_t &b : data)
        b = uint8_t(random());
    for (size_t start = 0; start < 20; ++start)
        for (size_t length : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(100), size_t(26624),
                              size_t(65535)}) {
            crc_register = 0x12345678u + uint32_t(start);
            crc32_update(data.data() + start, uint16_t(length));
            EXPECT_EQ(crc_register, stepwise(0x12345678u + uint32_t(start), data.data() + start, length))
                << start << "+" << length;
        }
    crc_register = crc32_preset;
    crc32_update("123456789", 9);
    EXPECT_EQ(~crc_register, 0xCBF43926u);  // the standard check value
}

}  // namespace
