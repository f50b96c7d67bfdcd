// compression_roundtrip_test.cpp -- kovpack's encoder against the core's decoder.
#include <gtest/gtest.h>

#include <random>

#include "compressor.h"
#include "decode_harness.h"

namespace {

using harness::decode_spec;
using kov::Bytes;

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
    return s;
}

// The compressed stream as a member, even where storing would be smaller.
kov::MemberSpec packed(const Bytes &data, uint8_t method)
{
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
            EXPECT_EQ(run.end_position, int32_t(member.data.size())) << sample.name;
        }
}

}  // namespace
