// wide_decoder_test.cpp -- the host's wide-buffer loop against the portable loop:
// the same bytes, CRC, compressed count, stream position and display on every input,
// valid or not.
#include <gtest/gtest.h>

#include <random>

#include "../../src/decode/lz_decoder.h"
#include "compressor.h"
#include "decode_harness.h"

namespace {

using harness::DecodeRun;
using harness::DecodeSetup;
using kov::Bytes;

void expect_same(const Bytes &data, DecodeSetup setup, const std::string &what)
{
    setup.symbol_loop = decode_lz_portable;
    DecodeRun portable = harness::decode_bytes(data, setup);
    setup.symbol_loop = decode_lz_wide;
    DecodeRun wide = harness::decode_bytes(data, setup);
    EXPECT_EQ(wide.output, portable.output) << what;
    EXPECT_EQ(wide.crc, portable.crc) << what;
    EXPECT_EQ(wide.compressed_left, portable.compressed_left) << what;
    EXPECT_EQ(wide.end_position, portable.end_position) << what;
    EXPECT_EQ(wide.printed, portable.printed) << what;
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

}  // namespace
