// crc32_test.cpp -- every CRC-32 form the processor has against a bit-at-a-time
// reference, for every length up to a few lanes' worth of registers, every alignment
// within a cache line and several presets; crc32_continue and crc32_update against
// the same; the folding factors against their published values.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "decode/crc32.h"
#include "decode/crc32_forms.h"
#include "crc32_reference.h"

namespace {

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    std::mt19937 random(seed);
    for (uint8_t &b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Every length up to 1100 (past the widest form's smallest whole step and its ends),
// then a stride that is prime to the lane sizes up to a few thousand.
std::vector<uint32_t> tested_lengths()
{
    std::vector<uint32_t> lengths;
    for (uint32_t n = 0; n <= 1100; ++n)
        lengths.push_back(n);
    for (uint32_t n = 1101; n <= 4200; n += 37)
        lengths.push_back(n);
    // Past the length from which a form aligns its reads, and round where one reads ahead.
    for (uint32_t n : {2496u, 2497u, 2559u, 2560u, 2561u, 8191u, 8192u, 8193u, 8255u, 8256u, 8640u, 8641u, 8703u, 8704u,
                       8705u, 8960u, 12345u})
        lengths.push_back(n);
    return lengths;
}

const uint32_t presets[] = {0u, crc32_preset, 0x9E3779B9u};
constexpr uint32_t alignments = 64;

class Crc32Forms : public testing::TestWithParam<uint16_t> {};

TEST_P(Crc32Forms, MatchTheBitwiseReferenceAtEveryLengthAndAlignment)
{
    const Crc32Form &form = crc32_forms[GetParam()];
    if (!form.processor_has())
        GTEST_SKIP() << "the processor lacks " << form.name;

    const std::vector<uint32_t> lengths = tested_lengths();
    const std::vector<uint8_t> data = random_bytes(alignments + lengths.back(), 3);
    for (uint32_t preset : presets)
        for (uint32_t start = 0; start < alignments; ++start) {
            // The reference for every prefix of the data at this start, in one pass.
            std::vector<uint32_t> expected(lengths.back() + 1);
            expected[0] = preset;
            for (uint32_t n = 0; n < lengths.back(); ++n)
                expected[n + 1] = bitwise_crc(expected[n], &data[start + n], 1);
            for (uint32_t n : lengths)
                ASSERT_EQ(form.fold(preset, &data[start], n), expected[n])
                    << form.name << ": preset " << preset << ", start " << start << ", length " << n;
        }
}

TEST_P(Crc32Forms, FoldInPiecesAtRandomSplitsAndAlignments)
{
    const Crc32Form &form = crc32_forms[GetParam()];
    if (!form.processor_has())
        GTEST_SKIP() << "the processor lacks " << form.name;
    const std::vector<uint8_t> data = random_bytes(alignments + 20000, 13);
    std::mt19937 random(17);
    for (int trial = 0; trial < 2000; ++trial) {
        uint32_t start = random() % alignments;
        uint32_t length = trial % 2 ? random() % 600 : random() % 20000;
        uint32_t preset = random();
        uint32_t value = preset, at = 0;
        std::string pieces;
        while (at < length) {
            uint32_t piece = std::min<uint32_t>(length - at, random() % 3 ? random() % 300 : random() % 9000);
            value = form.fold(value, &data[start + at], piece);
            at += piece;
            pieces += " " + std::to_string(piece);
        }
        ASSERT_EQ(value, bitwise_crc(preset, &data[start], length)) << form.name << ": start " << start << ", pieces" << pieces;
    }
}

TEST_P(Crc32Forms, FoldALargeBufferInOneCall)
{
    const Crc32Form &form = crc32_forms[GetParam()];
    if (!form.processor_has())
        GTEST_SKIP() << "the processor lacks " << form.name;
    const std::vector<uint8_t> data = random_bytes(300001, 7);
    EXPECT_EQ(form.fold(crc32_preset, data.data(), uint32_t(data.size())),
              bitwise_crc(crc32_preset, data.data(), data.size()));
}

INSTANTIATE_TEST_SUITE_P(EveryForm, Crc32Forms, testing::Range<uint16_t>(0, crc32_form_count),
                         [](const testing::TestParamInfo<uint16_t> &info) {
                             return std::string(crc32_forms[info.param].name);
                         });

TEST(Crc32Continue, MatchesTheReferenceAndTheStandardCheckValue)
{
    const std::vector<uint8_t> data = random_bytes(70000, 5);
    for (size_t start = 0; start < 20; ++start)
        for (uint32_t length : {0u, 1u, 15u, 16u, 17u, 100u, 26624u, 65535u, 69980u})
            EXPECT_EQ(crc32_continue(0x12345678u, &data[start], length), bitwise_crc(0x12345678u, &data[start], length))
                << start << "+" << length;
    EXPECT_EQ(~crc32_continue(crc32_preset, "123456789", 9), 0xCBF43926u);
}

TEST(Crc32Continue, SplitAnywhereGivesTheSameValue)
{
    const std::vector<uint8_t> data = random_bytes(5000, 9);
    const uint32_t whole = crc32_continue(crc32_preset, data.data(), 5000);
    for (uint32_t split : {0u, 1u, 63u, 64u, 1000u, 4097u, 5000u})
        EXPECT_EQ(crc32_continue(crc32_continue(crc32_preset, data.data(), split), &data[split], 5000 - split), whole)
            << split;
}

TEST(Crc32Update, FoldsIntoTheRegisterAsContinueDoes)
{
    const std::vector<uint8_t> data = random_bytes(65536, 11);  // one byte before the longest run
    for (uint16_t length : {uint16_t(0), uint16_t(9), uint16_t(26624), uint16_t(65535)}) {
        crc_register = 0xCAFEF00Du;
        crc32_update(data.data() + 1, length);
        EXPECT_EQ(crc_register, bitwise_crc(0xCAFEF00Du, data.data() + 1, length)) << length;
    }
    // The one-step form over the table that build_crc32_table fills.
    build_crc32_table();
    EXPECT_EQ(crc32_step(0x12345678u, 0xA5), bitwise_crc(0x12345678u, (const uint8_t *)"\xA5", 1));
    crc_register = crc32_preset;
}

// The factors as Intel's paper prints them for this polynomial (its k1 to k6, mu and P').
TEST(Crc32FoldFactors, AreThePublishedConstants)
{
    struct Case {
        uint32_t power;
        uint64_t factor;
    };
    const Case cases[] = {{4 * 128 + 32, 0x154442BD4u}, {4 * 128 - 32, 0x1C6E41596u}, {128 + 32, 0x1751997D0u},
                          {128 - 32, 0x0CCAA009Eu},     {64, 0x163CD6124u}};
    for (const Case &c : cases)
        EXPECT_EQ(crc32_fold_factor(c.power), c.factor) << "x^" << c.power;
    EXPECT_EQ(crc32_barrett_factor(), 0x1F7011641u);
    EXPECT_EQ(crc32_polynomial_factor, 0x1DB710641u);
    // x^96 divided by the polynomial (its x^64 term dropped), bit-reflected: from a
    // long division in arbitrary-precision integers.
    EXPECT_EQ(crc32_quotient_96(), 0x5A72D812FB808B20u);
}

}  // namespace
