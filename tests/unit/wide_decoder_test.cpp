// wide_decoder_test.cpp -- the host's wide-buffer loop and the portable loop against
// the reference loop: the same bytes, CRC, compressed count, stream position and
// display on every input, valid or not.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "decode/code_tables.h"
#include "decode/lz_decoder.h"
#include "compressor.h"
#include "decode_harness.h"

namespace {

using harness::bit_string;
using harness::bits_of;
using harness::DecodeRun;
using harness::DecodeSetup;
using kov::Bytes;

void expect_same(const Bytes &data, DecodeSetup setup, const std::string &what)
{
    setup.symbol_loop = decode_lz_reference;
    DecodeRun reference = harness::decode_bytes(data, setup);
    // The portable loop, the wide loop as this processor runs it, its plain form, each
    // of its fast loops for every block, and the full program's DOS loop on a stream
    // (its own path).
    const struct {
        bool (*loop)();
        const char *name;
        bool from_file;
    } loops[] = {{decode_lz_portable, " (portable)", false},
                 {decode_lz_wide, "", false},
                 {decode_lz_wide_plain, " (plain)", false},
                 {decode_lz_wide_literal_runs, " (literal runs)", false},
                 {decode_lz_wide_mixed, " (mixed)", false},
                 {decode_lz_quick, " (quick)", true}};
    bool from_file = setup.from_file;
    for (const auto &loop : loops) {
        setup.symbol_loop = loop.loop;
        setup.from_file = from_file || loop.from_file;
        DecodeRun run = harness::decode_bytes(data, setup);
        std::string which = what + loop.name;
        EXPECT_EQ(run.output, reference.output) << which;
        EXPECT_EQ(run.crc, reference.crc) << which;
        EXPECT_EQ(run.compressed_left, reference.compressed_left) << which;
        EXPECT_EQ(run.end_position, reference.end_position) << which;
        EXPECT_EQ(run.printed, reference.printed) << which;
    }
    setup.from_file = from_file;
}

Bytes sample(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        if (out.size() > 10 && random() % 3 == 0) {
            size_t back = 1 + random() % std::min<size_t>(out.size(), 30000);
            size_t length = 3 + random() % 40;
            for (size_t i = 0; i < length; ++i)
                out.push_back(out[out.size() - back]);
        } else {
            out.push_back(uint8_t("etaoinshrdlu \n"[random() % 14] ^ (random() % 9 == 0 ? 0x20 : 0)));
        }
    }
    out.resize(size);
    return out;
}

DecodeSetup sized(size_t size)
{
    DecodeSetup s;
    s.original_size = int32_t(size);
    return s;
}

TEST(WideDecoder, ValidStreams)
{
    for (size_t size : {size_t(0), size_t(1), size_t(100), size_t(26623), size_t(26624), size_t(26625),
                        size_t(70000), size_t(300000)})
        for (int method = 1; method <= 3; ++method) {
            Bytes data = sample(size, uint32_t(size + method));
            Bytes packed = kov::compress_data(data, method);
            expect_same(packed, sized(size), std::to_string(size) + " method " + std::to_string(method));
        }
}

TEST(WideDecoder, MatchesAcrossWindowEnds)
{
    // Long matches of every alignment around each window end and around the member's
    // end, over more windows than the wide loop keeps at once.
    std::mt19937 random(17);
    for (int round = 0; round < 4; ++round) {
        Bytes data;
        while (data.size() < 5 * 26624 + 600) {
            size_t length = random() % 3 == 0 ? 200 + random() % 57 : 1 + random() % 20;
            if (data.size() > 300 && random() % 2 == 0) {
                size_t back = 1 + random() % (round % 2 ? 40 : 300);
                for (size_t i = 0; i < length; ++i)
                    data.push_back(data[data.size() - back]);
            } else {
                for (size_t i = 0; i < length; ++i)
                    data.push_back(uint8_t(random() % 7));
            }
        }
        for (int windows = 1; windows <= 5; ++windows)
            for (int offset : {-257, -1, 0, 1, 130}) {
                size_t size = size_t(windows * 26624 + offset - round);
                Bytes packed = kov::compress_data(Bytes(data.begin(), data.begin() + long(size)), 1 + round % 3);
                expect_same(packed, sized(size), "size " + std::to_string(size));
                expect_same(packed, sized(size - 1 - random() % 200), "shorter than " + std::to_string(size));
            }
        if (HasFailure())
            return;
    }
}

TEST(WideDecoder, CountsAndEndsOfTheData)
{
    Bytes data = sample(40000, 5);
    Bytes packed = kov::compress_data(data, 1);
    Bytes longer = packed;
    longer.insert(longer.end(), 50, 0x5A);
    expect_same(longer, sized(data.size()), "bytes left over");
    expect_same(Bytes(packed.begin(), packed.begin() + packed.size() / 2), sized(data.size()), "cut short");
    DecodeSetup past_end = sized(data.size());
    past_end.missing = 5000;  // the file ends before the member's data does
    expect_same(Bytes(packed.begin(), packed.begin() + packed.size() / 2), past_end, "past the end of the file");
    DecodeSetup bigger = sized(data.size() + 1000);
    expect_same(packed, bigger, "original size too large");
}

TEST(WideDecoder, DamagedStreams)
{
    // Found by the fuzzer: a slow refill that left 64 bits in the buffer.
    expect_same(Bytes{0x5a, 0x55, 0x00, 0x3d, 0x21, 0x16, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x59,
                      0x00, 0x02},
                sized(96532), "full refill");
    std::mt19937 random(99);
    Bytes data = sample(60000, 6);
    Bytes packed = kov::compress_data(data, 1);
    for (int trial = 0; trial < 400; ++trial) {
        Bytes damaged = packed;
        int flips = 1 + int(random() % 6);
        for (int f = 0; f < flips; ++f) {
            size_t at = random() % (trial % 2 ? damaged.size() : std::min<size_t>(damaged.size(), 200));
            damaged[at] ^= uint8_t(1u << (random() % 8));
        }
        expect_same(damaged, sized(data.size()), "trial " + std::to_string(trial));
        if (HasFailure())
            return;
    }
    for (int trial = 0; trial < 200; ++trial) {
        Bytes junk(64 + random() % 2000);
        for (uint8_t &b : junk)
            b = uint8_t(random());
        expect_same(junk, sized(1 + random() % 100000), "random bytes " + std::to_string(trial));
        if (HasFailure())
            return;
    }
}

// ---- blocks written bit by bit ----

// A length of a small code: 0-6 in three bits, 7 and up as 111, ones, then 0.
std::string small_length(int length)
{
    return length < 7 ? bits_of(unsigned(length), 3) : "111" + std::string(size_t(length - 7), '1') + "0 ";
}

// A small code's list (count, lengths; after the third, no zeros skipped when
// special), or its one-symbol form for an empty list.
std::string small_list(const std::vector<int> &lengths, bool special, unsigned only = 0)
{
    if (lengths.empty())
        return bits_of(0, 5) + bits_of(only, 5);
    std::string bits = bits_of(unsigned(lengths.size()), 5);
    for (size_t i = 0; i < lengths.size(); ++i) {
        bits += small_length(lengths[i]);
        if (special && i == 2)
            bits += "00";
    }
    return bits;
}

// The code-length code used below: symbols 0-15 in four bits each.
const std::string four_bit_lengths = small_list(std::vector<int>(16, 4), true);

// Main lengths (up to 13) written with four_bit_lengths, one symbol each; an empty
// list is the one-symbol form.
std::string main_list(const std::vector<int> &lengths, unsigned only = 0)
{
    if (lengths.empty())
        return bits_of(0, 9) + bits_of(only, 9);
    std::string bits = bits_of(unsigned(lengths.size()), 9);
    for (int length : lengths)
        bits += bits_of(length == 0 ? 0u : unsigned(length + 2), 4);
    return bits;
}

// The canonical codes of a length list: by length, then by symbol.
std::map<int, std::string> canonical(const std::vector<int> &lengths)
{
    std::map<int, std::string> codes;
    unsigned code = 0;
    int previous = 0;
    for (int length = 1; length <= 16; ++length)
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == length) {
                code <<= length - previous;
                previous = length;
                codes[int(s)] = bits_of(code++, unsigned(length));
            }
    return codes;
}

// A complete main code with codes of 13 bits: 'A' in one bit, the match of length 3
// in two, 'B' to 'L' in 3 to 13 bits, 'M' in 13.
std::vector<int> deep_main_lengths()
{
    std::vector<int> lengths(257, 0);
    lengths[65] = 1;
    lengths[256] = 2;
    for (int i = 0; i < 11; ++i)
        lengths[size_t(66 + i)] = 3 + i;
    lengths[77] = 13;
    return lengths;
}

// A complete distance code with codes of 9 bits: distance codes 0-9 in 1 to 9 bits.
const std::vector<int> deep_distance_lengths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9};

// A first block in those codes: A, L and M (13 bits), K (12), then a match of 3 at
// distance code 8 (seven extra bits) reaching before the window's start.
std::string deep_block()
{
    auto main = canonical(deep_main_lengths());
    auto distance = canonical(deep_distance_lengths);
    return bits_of(5, 16) + four_bit_lengths + main_list(deep_main_lengths()) +
           small_list(deep_distance_lengths, false) + main[65] + main[76] + main[77] + main[75] + main[256] +
           distance[8] + "1010101 ";
}

TEST(WideDecoder, TablesLeftByEarlierBlocks)
{
    // A length list of zeros passes the table test and leaves the table as it was:
    // the wide loop then needs the portable tables that it did not build.
    const std::string no_main = main_list({0});
    const std::string no_distance = small_list({0}, false);
    const std::string no_length_code = small_list({0}, true);
    const std::string l_code = canonical(deep_main_lengths())[76];
    struct Case {
        const char *name;
        std::string bits;
        int32_t size;
    } cases[] = {
        {"main table and its trees from the block before",
         deep_block() + bits_of(20, 16) + four_bit_lengths + no_main + no_distance + l_code, 27},
        {"main table of the block before, single symbol",
         bits_of(3, 16) + four_bit_lengths + main_list({}, 66) + small_list({1, 1}, false) +
             bits_of(20, 16) + four_bit_lengths + no_main + no_distance,
         23},
        {"distance code read from the code-length table",
         bits_of(4, 16) + four_bit_lengths + main_list(deep_main_lengths()) + no_distance +
             canonical(deep_main_lengths())[256] + "1101 " + canonical(deep_main_lengths())[256] + "0111 101010",
         10},
        {"code-length code read from the distance table of the block before",  // "10": code 1, a zero run
         deep_block() + bits_of(30, 16) + no_length_code + bits_of(1, 9) + "10 00 " + no_distance + l_code, 37},
        {"code-length code of one symbol, then no main lengths",
         deep_block() + bits_of(9, 16) + small_list({}, true, 0) + bits_of(4, 9) + no_distance + l_code, 16},
        {"a second block whose main code is bad",
         deep_block() + bits_of(9, 16) + four_bit_lengths + main_list({1, 2, 3, 3, 0, 1}) + no_distance + "0110", 16},
    };
    std::mt19937 random(3);
    for (const Case &c : cases) {
        std::string bits = c.bits;
        for (int i = 0; i < 400; ++i)
            bits += random() % 2 ? '1' : '0';
        expect_same(bit_string(bits), sized(size_t(c.size)), c.name);
        expect_same(bit_string(bits), sized(size_t(c.size + 200)), std::string(c.name) + ", decoding on");
    }
}

// The tree nodes outlive the member; every loop must leave them alike.
TEST(WideDecoder, TreeNodesAsThePortableLoopLeavesThem)
{
    std::vector<Bytes> streams = {bit_string(deep_block() + std::string(200, '0'))};
    for (uint32_t seed : {1u, 2u})
        streams.push_back(kov::compress_data(sample(120000, seed), int(seed)));
    std::mt19937 random(5);
    for (int trial = 0; trial < 60; ++trial) {
        Bytes damaged = streams[1 + trial % 2];
        damaged[random() % std::min<size_t>(damaged.size(), 400)] ^= uint8_t(1u << (random() % 8));
        streams.push_back(damaged);
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        bool (*const loops[])() = {decode_lz_reference, decode_lz_portable, decode_lz_wide};
        uint16_t nodes[3][2][tree_nodes];
        int32_t size = i == 0 ? 7 : 120000;
        for (int loop = 0; loop < 3; ++loop) {
            for (uint16_t n = 0; n < tree_nodes; ++n) {
                left_child[n] = uint16_t(n * 7 + 3);
                right_child[n] = uint16_t(n * 5 + 1);
            }
            DecodeSetup setup = sized(size_t(size));
            setup.symbol_loop = loops[loop];
            harness::decode_bytes(streams[i], setup);
            std::copy(left_child, left_child + tree_nodes, nodes[loop][0]);
            std::copy(right_child, right_child + tree_nodes, nodes[loop][1]);
        }
        for (int loop = 1; loop < 3; ++loop) {
            ASSERT_TRUE(std::equal(nodes[0][0], nodes[0][0] + tree_nodes, nodes[loop][0])) << "stream " << i;
            ASSERT_TRUE(std::equal(nodes[0][1], nodes[0][1] + tree_nodes, nodes[loop][1])) << "stream " << i;
        }
    }
}

}  // namespace
