// lz_decoder_test.cpp -- decoding whole members: the window, its flushes, progress,
// the compressed-size count, and damaged streams.
#include <gtest/gtest.h>

#include <random>

#include "decode/lz_decoder.h"
#include "compressor.h"
#include "decode_harness.h"

namespace {

using harness::bit_string;
using harness::bits_of;
using harness::decode_bytes;
using harness::DecodeSetup;
using kov::Bytes;

std::string repeat(const std::string &bits, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += bits;
    return out;
}

// One block of two symbols: the literal 65 ("0") and a match of length 10 ("1"),
// the only distance code being 0 (v = 0, no bits).
std::string block_head(unsigned count)
{
    // Code-length symbol 2 is a zero run of 20 plus a 9-bit number, and symbol 3 sets a length of
    // 1. The runs are therefore 45 + 20 = 65 and 177 + 20 = 197, and 65 + 1 + 197 + 1 fills
    // exactly the 264 entries announced. The two entries in use are 65 and 263; match symbols
    // start at 256 for length 3, so 263 copies 10 bytes. The 00 after the third code-length length
    // is the field that can skip up to three more lengths, here none.
    return bits_of(count, 16) +
           "00100 000 000 001 00 001 " +                     // code-length code: symbols 2 and 3, one bit each
           bits_of(264, 9) + "0" + bits_of(45, 9) + "1" +    // 65 zeros, then length 1
           "0" + bits_of(177, 9) + "1 " +                    // 197 zeros, then length 1
           "00000 00000 ";                                  // the distance code: 0 alone
}

// One literal A, then ten bytes copied from one position back: the copy overlaps its own output,
// so it must go byte by byte to give eleven As. The whole stream is 78 bits, which take up ten
// bytes.
const std::string eleven_a = block_head(2) + "0 1";

DecodeSetup with_size(int32_t size, uint8_t method = 1)
{
    DecodeSetup s;
    s.original_size = size;
    s.method = method;
    return s;
}

// The same stream must decode alike under methods 1, 2 and 3.
TEST(LzDecoder, RunOfOneByte)
{
    Bytes expected(11, 'A');
    for (uint8_t method = 1; method <= 3; ++method) {
        harness::DecodeRun run = decode_bytes(bit_string(eleven_a), with_size(11, method));
        EXPECT_TRUE(run.ok(expected)) << int(method);
    }
}

// The stated size is 5, but the match begins after one byte and adds ten. The size is a limit on
// starting another symbol, not on the length of a copy, so all 11 bytes come out.
TEST(LzDecoder, FinalMatchIsWrittenWhole)
{
    harness::DecodeRun run = decode_bytes(bit_string(eleven_a), with_size(5));
    EXPECT_EQ(run.output, Bytes(11, 'A'));
    EXPECT_EQ(run.compressed_left, 0);
}

TEST(LzDecoder, DistancesBeyondTheWindowStayInside)
{
    // The distance code 16 alone: v = 32768 + 15 extra bits.
    std::string head = bits_of(2, 16) + "00100 000 000 001 00 001 " + bits_of(264, 9) + "0" + bits_of(45, 9) + "1" +
                       "0" + bits_of(177, 9) + "1 " + "00000 10000 ";
    // The fifteen ones make v = 32768 + 32767 = 65535, and the distance is v + 1 = 65536. The
    // window is 26624 bytes, so two whole turns (53248) drop out and 12288 remains.
    harness::DecodeRun run = decode_bytes(bit_string(head + "0 1" + "111111111111111"), with_size(11));
    Bytes expected(11, 0);  // 65536 back is 12288 back in the window: bytes never written
    expected[0] = 'A';
    EXPECT_EQ(run.output, expected);
}

// Two bytes count as read before any symbol is decoded, which is why three bytes leave 1. With
// fewer than two bytes the count stops at 0 and does not go negative.
TEST(LzDecoder, CompressedCountOfAnEmptyMember)
{
    struct Case {
        Bytes data;
        int32_t left;
    } cases[] = {{{}, 0}, {{1, 2}, 0}, {{1, 2, 3}, 1}};
    for (const Case &c : cases) {
        harness::DecodeRun run = decode_bytes(c.data, with_size(0));
        EXPECT_TRUE(run.output.empty());
        EXPECT_EQ(run.crc, 0u);
        EXPECT_EQ(run.compressed_left, c.left) << c.data.size();
        EXPECT_EQ(run.end_position, int32_t(c.data.size()));  // the rest is skipped by decode_member
    }
}

TEST(LzDecoder, UnconsumedBytesAreLeftCounted)
{
    Bytes data = bit_string(eleven_a);
    data.push_back(0);
    data.push_back(0);
    data.push_back(0);
    harness::DecodeRun run = decode_bytes(data, with_size(11));
    EXPECT_EQ(run.output, Bytes(11, 'A'));
    // The 78 bits used plus a 16-bit lookahead reach bit 94, inside the twelfth byte. Of the 13
    // bytes here, one is left.
    EXPECT_EQ(run.compressed_left, 1);
}

// The percentage changes only when a window of 26624 bytes is full: 26624, 53248 and 79872 of
// 100000 show as 26, 53 and 79, rounded down. The last 20128 bytes fill no window, so 100% is not
// shown.
TEST(LzDecoder, ProgressAtEachFullWindow)
{
    Bytes data(100000);
    std::mt19937 random(7);
    for (uint8_t &b : data)
        b = uint8_t("abcdefgh"[random() % 8]);
    harness::DecodeRun run = decode_bytes(kov::compress_data(data, 1), with_size(100000));
    EXPECT_TRUE(run.ok(data));
    // Five spaces make room for the field, and five backspaces return to its start so that the
    // next value overwrites it.
    EXPECT_EQ(run.printed, "     \b\b\b\b\b   0%\b\b\b\b\b  26%\b\b\b\b\b  53%\b\b\b\b\b  79%\b\b\b\b\b");
}

TEST(LzDecoder, DamagedStreamsAreBadData)
{
    // Each stream breaks one rule of a block's tables and is sound up to that point. For example,
    // the zero run of 511 + 20 = 531 passes entry 510 by itself. The distance cases cut the last
    // 12 characters of block_head, its two five-digit fields with their spaces, and put a bad
    // field there.
    struct Case {
        const char *name;
        std::string bits;
    } cases[] = {
        {"code-length count above 19", bits_of(2, 16) + "11111"},
        {"a code-length length above 16", bits_of(2, 16) + "00011 111 11111111111 0"},
        {"an incomplete code-length code", bits_of(2, 16) + "00001 001"},
        {"main count above 510", bits_of(2, 16) + "00100 000 000 001 00 001 111111111"},
        {"main symbol alone out of range", bits_of(2, 16) + "00100 000 000 001 00 001 000000000 111111111"},
        {"a zero run past entry 510", bits_of(2, 16) + "00100 000 000 001 00 001 " + bits_of(300, 9) + "0" +
                                          bits_of(511, 9)},
        {"distance count above 17", block_head(2).substr(0, block_head(2).size() - 12) + "11111 "},
        {"distance code alone out of range", block_head(2).substr(0, block_head(2).size() - 12) + "00000 10001 "},
        {"a second block that is bad", block_head(1) + "0" + "0000000000000001 11111"},
    };
    // The 40 zeros keep input available after the fault, so it is the bad table that stops the
    // decoder and not the end of the data. The position must still end up after all of it.
    for (const Case &c : cases) {
        harness::DecodeRun run = decode_bytes(bit_string(c.bits + repeat("0", 40)), with_size(11));
        EXPECT_EQ(run.printed, "     \b\b\b\b\b   0%\b\b\b\b\bBad file data,  100%\b\b\b\b\b") << c.name;
        EXPECT_TRUE(run.output.empty()) << c.name;  // nothing since the last flush is written
        EXPECT_EQ(run.end_position, int32_t(bit_string(c.bits + repeat("0", 40)).size())) << c.name;
    }
}

TEST(LzDecoder, MemoryAndAFileGiveTheSame)
{
    // The programs read a stream; tests and fuzzing read memory. Each loop must not
    // tell them apart: bytes, CRC, count, position and display.
    Bytes text;
    std::mt19937 random(23);
    for (int i = 0; i < 70000; ++i)
        text.push_back(uint8_t("abcabd \n"[random() % 8]));
    Bytes packed = kov::compress_data(text, 2);
    Bytes damaged = packed;
    damaged[200] ^= 0x10;
    Bytes garbled = kov::compress_data(text.data(), text.size(), kov::member_options(2, true));
    kov::garble(garbled, "secret", 0);
    struct Case {
        const char *name;
        Bytes data;
        DecodeSetup setup;
    } cases[] = {
        {"valid", packed, with_size(70000, 2)},
        {"damaged", damaged, with_size(70000, 2)},
        {"cut short", Bytes(packed.begin(), packed.begin() + 5000), with_size(70000, 2)},
        {"bytes left over", bit_string(eleven_a + "0000 0000 0000 0000 0000 0000"), with_size(11)},
        {"garbled", garbled, with_size(70000, 2)},
        {"stored", Bytes(text.begin(), text.begin() + 3000), with_size(3000, 0)},
        {"past the end", Bytes(packed.begin(), packed.begin() + 5000), with_size(70000, 2)},
    };
    // These indices refer to the garbled and past the end rows above, so a case added or moved
    // must keep them in step.
    cases[4].setup.password = "secret";
    cases[6].setup.missing = 100;  // fewer than a skip reads rather than seeks
    for (Case &c : cases)
        for (bool (*loop)() : {static_cast<bool (*)()>(nullptr), decode_lz_portable, decode_lz_quick, decode_lz_reference}) {
            // Stored data has no symbols to decode, so a single pass with no loop chosen is
            // enough.
            if (c.setup.method == 0 && loop != nullptr)
                continue;
            c.setup.symbol_loop = loop;
            c.setup.from_file = false;
            harness::DecodeRun memory = decode_bytes(c.data, c.setup);
            c.setup.from_file = true;
            harness::DecodeRun file = decode_bytes(c.data, c.setup);
            std::string what = std::string(c.name) + (loop == nullptr              ? ""
                                                      : loop == decode_lz_portable ? ", portable"
                                                      : loop == decode_lz_quick    ? ", quick"
                                                                                   : ", reference");
            EXPECT_EQ(memory.output, file.output) << what;
            EXPECT_EQ(memory.crc, file.crc) << what;
            EXPECT_EQ(memory.compressed_left, file.compressed_left) << what;
            EXPECT_EQ(memory.end_position, file.end_position) << what;
            EXPECT_EQ(memory.printed, file.printed) << what;
            // Only these two cases have a known right result. The comparisons above carry it over
            // to the file run, while for the other cases agreement between the two runs is all
            // that is asked.
            if (c.name == std::string("valid") || c.name == std::string("garbled"))
                EXPECT_TRUE(memory.ok(text)) << what;
        }
}

TEST(LzDecoder, RandomDamageNeverEscapes)
{
    Bytes data;
    std::mt19937 random(11);
    for (int i = 0; i < 30000; ++i)
        data.push_back(uint8_t("the quick brown fox "[random() % 20] + (random() % 50 == 0)));
    // The seed is fixed, so a failing trial comes back on every run.
    Bytes packed = kov::compress_data(data, 1);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes damaged = packed;
        int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f) {
            // Half of the trials hit the first 300 bytes, where the first block's code tables
            // begin; the others may hit any byte.
            size_t at = random() % (trial < 150 ? std::min<size_t>(damaged.size(), 300) : damaged.size());
            damaged[at] ^= uint8_t(1u << (random() % 8));
        }
        harness::DecodeRun run = decode_bytes(damaged, with_size(int32_t(data.size())));
        // The longest match is 256 bytes. One that starts with a single byte still to go passes
        // the size by 255, the most that may come out.
        ASSERT_LE(run.output.size(), data.size() + 255);
        // Two flips can also fall on the same bit and cancel each other, which leaves the stream
        // undamaged.
        if (run.ok(data))
            continue;  // a flip in a spare bit
        // Wrong output has to show in the CRC, as many damaged streams still decode without
        // breaking a table rule.
        EXPECT_NE(run.crc, kov::crc32_of(data));
    }
}

}  // namespace
