// compression_roundtrip_test.cpp -- kovpack's encoder against the core's decoder.
#include <gtest/gtest.h>

#include <random>

#include "decode/code_tables.h"
#include "block_writer.h"
#include "compressor.h"
#include "decode_harness.h"

namespace {

using harness::decode_spec;
using kov::Bytes;

// The generator's sequence is fixed by the standard, so a seed gives the same bytes on each run.
// The 15 below is the number of words and has to follow the list. The final resize may cut the
// last word to hit the size exactly.
Bytes text_like(size_t size, uint32_t seed)
{
    static const char *words[] = {"the ", "archive ", "member ", "window ", "of ", "and ", "decoder ", "bits ",
                                  "table ", "match ", "\r\n", "Huffman ", "length ", "distance ", "block "};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        const char *w = words[random() % 15];
        out.insert(out.end(), w, w + strlen(w));
        if (random() % 7 == 0)
            out.push_back(uint8_t('A' + random() % 26));
    }
    out.resize(size);
    return out;
}

// With the full alphabet the result does not compress. A smaller one lowers the cost of each
// literal, so 16 values need about 4 bits each, while long matches stay rare.
Bytes noise(size_t size, uint32_t seed, unsigned alphabet = 256)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t &b : out)
        b = uint8_t(random() % alphabet);
    return out;
}

struct Sample {
    const char *name;
    Bytes data;
};

std::vector<Sample> samples()
{
    std::vector<Sample> s;
    s.push_back({"one byte", Bytes{'x'}});
    s.push_back({"a short text", text_like(700, 10)});
    s.push_back({"a run", Bytes(5000, 'A')});
    s.push_back({"exactly one window", text_like(26624, 1)});
    s.push_back({"one window and a byte", text_like(26625, 2)});
    s.push_back({"several windows", text_like(200000, 3)});
    Bytes repeat = noise(3000, 4);
    Bytes far;
    for (int i = 0; i < 40; ++i)
        far.insert(far.end(), repeat.begin(), repeat.end());
    s.push_back({"matches across the window end", far});
    s.push_back({"small alphabet", noise(150000, 5, 16)});
    // Used bytes 0, 2, 5, 9, ...: zero runs of every length up to 22 in the length list.
    Bytes gaps;
    std::mt19937 random(6);
    for (int i = 0; i < 20000; ++i) {
        unsigned k = random() % 23;
        gaps.push_back(uint8_t(k * (k + 3) / 2));
    }
    s.push_back({"zero runs of every length", gaps});
    // Two segments: the second one's matches reach back into the first.
    Bytes two = noise(kov::segment_bytes - 3000, 7);
    Bytes again(two.end() - 8000, two.end() - 3000);  // across the segment start
    two.insert(two.end(), again.begin(), again.end());
    s.push_back({"matches across a segment start", two});
    return s;
}

// The compressed stream as a member, even where storing would be smaller.
kov::MemberSpec packed(const Bytes &data, uint8_t method)
{
    // stored_member fills in a header for plain data; the fields that differ for a packed member
    // are then replaced. Size and CRC describe the unpacked bytes, since the decoder's output is
    // checked against them.
    kov::MemberSpec member = kov::stored_member("X", data);
    member.method = method;
    member.original_size = uint32_t(data.size());
    member.file_crc = kov::crc32_of(data);
    member.data = kov::compress_data(data, method);
    return member;
}

TEST(CompressionRoundTrip, AllMethodsDecode)
{
    for (const Sample &sample : samples())
        for (uint8_t method = 1; method <= 3; ++method) {
            kov::MemberSpec member = packed(sample.data, method);
            harness::DecodeRun run = decode_spec(member);
            EXPECT_TRUE(run.ok(sample.data)) << sample.name << " method " << int(method) << ": " << run.output.size()
                                             << " bytes, " << run.compressed_left << " left";
            // Correct output alone would not show a decoder that stops early or reads too far, so
            // the position must also be exactly the end of the stream.
            EXPECT_EQ(run.end_position, int32_t(member.data.size())) << sample.name;
        }
}

}  // namespace

namespace {

// No input gives no stream at all, not even a block header, and the decoder must accept a member
// of zero bytes.
TEST(CompressionRoundTrip, EmptyMember)
{
    for (uint8_t method = 1; method <= 3; ++method) {
        kov::MemberSpec member = packed(Bytes{}, method);
        EXPECT_TRUE(member.data.empty());
        EXPECT_TRUE(decode_spec(member).ok(Bytes{}));
    }
}

// A block opens with its symbol count in 16 bits, high byte first: 00 07 is 7. The stream must
// hold at least these two bytes.
uint32_t first_block_count(const Bytes &stream) { return uint32_t(stream[0]) << 8 | stream[1]; }

TEST(CompressionRoundTrip, BlockSizes)
{
    struct Case {
        uint32_t block_symbols;
        size_t size;
        int method;
        uint32_t first_count;  // as stored: 65536 is 0
    } cases[] = {{1, 300, 3, 1}, {1, 300, 1, 1}, {65536, 200000, 3, 0}, {65536, 200000, 2, 0}, {7, 5000, 2, 7}};
    for (const Case &c : cases) {
        // A full block of 65536 needs that many symbols. Text of 200000 bytes would shrink to far
        // fewer through its matches, while noise of 64 values stays mostly literals.
        Bytes data = c.size > 100000 ? noise(c.size, 21, 64) : text_like(c.size, 21);
        kov::CompressOptions options;
        options.method = c.method;
        options.block_symbols = c.block_symbols;
        // The header keeps method 1 even where the stream is made with method 2 or 3: the three
        // share one stream format and the decoder reads them alike.
        kov::MemberSpec member = packed(data, 1);
        member.data = kov::compress_data(data.data(), data.size(), options);
        EXPECT_EQ(first_block_count(member.data), c.first_count) << c.block_symbols;
        EXPECT_TRUE(decode_spec(member).ok(data)) << c.block_symbols << " method " << c.method;
    }
}

// Symbols whose frequencies halve one after the other get the longest codes.
TEST(CompressionRoundTrip, LongestCodesWalkBelowBothTables)
{
    std::mt19937 random(31);
    Bytes skewed_literals;
    while (skewed_literals.size() < 60000) {
        unsigned b = 0;
        while (b < 40 && (random() & 1))
            ++b;
        skewed_literals.push_back(uint8_t(b));
        skewed_literals.push_back(uint8_t(128 + random() % 128));  // keeps matches out
    }
    Bytes skewed_distances;
    while (skewed_distances.size() < 60000) {
        for (int i = 0; i < 4; ++i)
            skewed_distances.push_back(uint8_t(random()));
        unsigned k = 1;
        while (k < 15 && (random() & 1))
            ++k;
        // For k the distance less one lies from 2^(k-1) to 2^k - 1, so k = 3 gives distances 5 to
        // 8. Each k is about half as frequent as the one before, which stretches the distance
        // code.
        size_t distance = (size_t(1) << (k - 1)) + random() % (size_t(1) << (k - 1)) + 1;
        // Early on there may be too little output to reach back that far; the four random bytes
        // then stay without a copy.
        if (distance > skewed_distances.size())
            continue;
        // The distance is measured from the growing end, so a copy may overlap itself: distance 2
        // repeats the last two bytes four times.
        for (int i = 0; i < 8; ++i)
            skewed_distances.push_back(skewed_distances[skewed_distances.size() - distance]);
    }
    for (uint8_t method = 1; method <= 3; ++method) {
        EXPECT_TRUE(decode_spec(packed(skewed_literals, method)).ok(skewed_literals)) << int(method);
        // symbol_lengths and small_lengths are globals that still hold the last block's codes
        // after a decode, so each check must come right after its own decode. Without it the data
        // could lose its long codes unnoticed.
        EXPECT_GT(*std::max_element(symbol_lengths, symbol_lengths + main_symbols), main_table_bits) << int(method);
        EXPECT_TRUE(decode_spec(packed(skewed_distances, method)).ok(skewed_distances)) << int(method);
        EXPECT_GT(*std::max_element(small_lengths, small_lengths + distance_symbols), small_table_bits) << int(method);
    }
}

// Segments are coded on their own, yet a segment's matches reach back into the one
// before: bytes repeated across a segment start cost no more than anywhere else.
TEST(CompressionRoundTrip, SegmentsReachBackIntoTheSegmentBefore)
{
    Bytes repeated = noise(kov::segment_bytes - 3000, 8);
    Bytes fresh = repeated;
    Bytes again(repeated.end() - 8000, repeated.end() - 3000);
    repeated.insert(repeated.end(), again.begin(), again.end());
    Bytes other = noise(5000, 9);
    fresh.insert(fresh.end(), other.begin(), other.end());
    ASSERT_EQ(kov::segment_count(repeated.size()), 2u);
    // Both inputs have the same length and differ only in the last 5000 bytes. Were matches
    // confined to their segment, only the 3000 repeated bytes in the first could be saved, short
    // of the 4500 demanded here.
    for (int method = 1; method <= 3; ++method)
        EXPECT_LT(kov::compress_data(repeated, method).size() + 4500, kov::compress_data(fresh, method).size())
            << method;
}

// Few symbols, some rare: a code cut below its plain longest length costs a few
// symbol bits and saves more in the length list. The code stays complete.
TEST(BlockCodes, ShortBlocksTakeATighterLimitWhenItPays)
{
    kov::lz::SymbolCounts counts;
    for (unsigned b = 0; b < 14; ++b)
        for (unsigned i = 0; i < (1u << (13 - b)); ++i)
            counts.add(kov::lz::literal_token(uint8_t('a' + b)));
    kov::lz::BlockCodes plain, chosen;
    kov::lz::plan_block(counts, plain, false);
    kov::lz::plan_block(counts, chosen);
    EXPECT_LT(chosen.header_bits + kov::lz::symbol_bits(counts, chosen),
              plain.header_bits + kov::lz::symbol_bits(counts, plain));
    auto longest = [](const kov::lz::BlockCodes &c) { return *std::max_element(c.main_lengths, c.main_lengths + 510); };
    EXPECT_LT(longest(chosen), longest(plain));
    uint64_t kraft = 0;
    for (unsigned s = 0; s < 510; ++s)
        if (chosen.main_lengths[s] != 0)
            kraft += uint64_t(1) << (16 - chosen.main_lengths[s]);
    EXPECT_EQ(kraft, 65536u);
}

// Bytes made mostly of copies of earlier stretches, near and far, some long.
Bytes copies(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        if (out.size() > 1000 && random() % 3 != 0) {
            size_t length = 3 + random() % (random() % 4 == 0 ? 600 : 40);
            size_t distance = 1 + random() % std::min<size_t>(out.size(), random() % 2 ? 200 : 20000);
            size_t from = out.size() - distance;
            for (size_t i = 0; i < length; ++i)
                out.push_back(out[from + i]);
        } else {
            out.push_back(uint8_t('a' + random() % 6));
        }
    }
    out.resize(size);
    return out;
}

// A shorter run coded again from a checkpoint of the longer one's parse gives the bits
// it gives coded from its start. These bytes code differently before the chunk start
// when the run ends up to 183 bytes after it (the matches there are cut short): no
// checkpoint serves such a run.
TEST(CompressionRoundTrip, ShorterRunsFromACheckpointGiveTheSameBits)
{
    constexpr size_t chunk = 262144;  // the optimal parser's chunk
    constexpr size_t history = 30000;
    Bytes data = copies(history + chunk + 5000, 2);
    kov::CompressOptions options;
    size_t length = data.size() - history;
    kov::ResumableBits whole = kov::compress_resumable(data.data(), history, length, options);
    ASSERT_EQ(whole.checkpoints.size(), 1u);
    EXPECT_EQ(whole.bits.bytes, kov::compress_window(data.data(), history, length, options).bytes);
    for (size_t end : {chunk - 1, chunk, chunk + 1, chunk + 100, chunk + 183, chunk + 254, chunk + 255, chunk + 256,
                       chunk + 4000}) {
        kov::lz::BitString want = kov::compress_window(data.data(), history, end, options);
        kov::lz::BitString got = kov::compress_prefix(whole, data.data(), history, end, options);
        EXPECT_EQ(got.bits, want.bits) << end;
        EXPECT_TRUE(got.bytes == want.bytes) << end;
    }
}

TEST(CompressedMember, StoresWhatDoesNotShrink)
{
    Bytes random_bytes = noise(5000, 41);
    // compressed_member falls back to method 0 and the bytes as given when packing gains nothing,
    // which is why the round trips above build their members with packed().
    kov::MemberSpec member = kov::compressed_member("R.BIN", random_bytes, 1);
    EXPECT_EQ(member.method, 0);
    EXPECT_EQ(member.data, random_bytes);
    Bytes text = text_like(5000, 42);
    for (uint8_t method = 0; method <= 3; ++method) {
        kov::MemberSpec m = kov::compressed_member("T.TXT", text, method);
        EXPECT_EQ(m.method, method);
        EXPECT_TRUE(decode_spec(m).ok(text));
    }
    EXPECT_EQ(kov::compress_data(text, 1), kov::compress_data(text, 1));  // deterministic
}

}  // namespace
