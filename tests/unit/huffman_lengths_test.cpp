// huffman_lengths_test.cpp -- the encoder's code lengths: complete prefix codes within
// the limit, as cheap as the limit allows.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "huffman_lengths.h"

namespace {

struct Code {
    std::vector<uint8_t> lengths;
    uint64_t kraft = 0;  // sum of 2^(16 - length): 65536 for a complete code
    uint64_t bits = 0;   // frequencies times lengths
    unsigned longest = 0;
};

Code code_for(const std::vector<uint32_t> &frequencies, unsigned limit)
{
    Code c;
    c.lengths.resize(frequencies.size());
    kov::lz::huffman_lengths(frequencies.data(), unsigned(frequencies.size()), limit, c.lengths.data());
    for (size_t s = 0; s < frequencies.size(); ++s) {
        EXPECT_EQ(c.lengths[s] == 0, frequencies[s] == 0) << s;
        if (c.lengths[s] != 0)
            c.kraft += uint64_t(1) << (16 - c.lengths[s]);
        c.bits += uint64_t(frequencies[s]) * c.lengths[s];
        c.longest = std::max<unsigned>(c.longest, c.lengths[s]);
    }
    return c;
}

TEST(HuffmanLengths, CompleteWithinTheLimitAndCheaperAsItLoosens)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint32_t> frequencies(round % 2 ? 19 : 510);
        for (uint32_t &f : frequencies)
            f = random() % 3 == 0 ? 0 : 1 + (random() % 1000) * (random() % 1000) / (1 + random() % 1000);
        frequencies[random() % frequencies.size()] = 1;
        frequencies[random() % frequencies.size()] = 50000;
        uint64_t previous = UINT64_MAX;
        for (unsigned limit = 9; limit <= 16; ++limit) {
            Code c = code_for(frequencies, limit);
            EXPECT_EQ(c.kraft, 65536u) << "round " << round << ", limit " << limit;
            EXPECT_LE(c.longest, limit);
            EXPECT_LE(c.bits, previous) << "round " << round << ", limit " << limit;
            previous = c.bits;
        }
    }
}

// Weights that grow like Fibonacci numbers want one code longer than the next: the
// plain code passes 16 bits, the limited one stops there and stays complete.
TEST(HuffmanLengths, LimitBindsOnSkewedWeights)
{
    std::vector<uint32_t> frequencies;
    uint32_t a = 1, b = 1;
    for (int i = 0; i < 25; ++i) {
        frequencies.push_back(a);
        uint32_t next = a + b;
        a = b;
        b = next;
    }
    Code limited = code_for(frequencies, 16);
    EXPECT_EQ(limited.kraft, 65536u);
    EXPECT_EQ(limited.longest, 16u);
    Code tight = code_for(frequencies, 5);
    EXPECT_EQ(tight.kraft, 65536u);
    EXPECT_EQ(tight.longest, 5u);
    EXPECT_GT(tight.bits, limited.bits);
}

TEST(HuffmanLengths, OneOrTwoSymbols)
{
    Code one = code_for({0, 0, 7, 0}, 16);
    EXPECT_EQ(one.lengths, (std::vector<uint8_t>{0, 0, 1, 0}));
    Code two = code_for({3, 0, 0, 900}, 16);
    EXPECT_EQ(two.lengths, (std::vector<uint8_t>{1, 0, 0, 1}));
}

}  // namespace
