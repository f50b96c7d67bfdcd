// golden_streams_test.cpp -- the decoder on streams assembled apart from our encoder
// (tests/golden): each loop of the build gives the verdict the stream must give.
#include <gtest/gtest.h>

#include "decode/lz_decoder.h"
#include "decode_harness.h"
#include "golden_streams.h"

namespace {

TEST(GoldenStreams, EveryLoopGivesTheVerdict)
{
    std::vector<golden::GoldenStream> streams = golden::golden_streams();
    ASSERT_GE(streams.size(), 10u) << "no golden streams in " << GOLDEN_DIR;
    const struct {
        const char *name;
        bool (*loop)();
    } loops[] = {{"reference", decode_lz_reference},
                 {"portable", decode_lz_portable},
                 {"wide", decode_lz_wide},
                 {"wide plain", decode_lz_wide_plain}};
    for (const golden::GoldenStream &s : streams) {
        for (const auto &loop : loops) {
            harness::DecodeSetup setup;
            setup.method = s.method;
            setup.original_size = int32_t(s.original_size);
            setup.symbol_loop = loop.loop;
            harness::DecodeRun run = harness::decode_bytes(s.data, setup);
            std::string what = s.name + " (" + loop.name + ")";
            bool bad_table = run.printed.find("Bad file data, ") != std::string::npos;
            switch (s.verdict) {
            case golden::Verdict::ok:
                EXPECT_FALSE(bad_table) << what;
                EXPECT_EQ(run.output.size(), s.original_size) << what;
                EXPECT_EQ(run.crc, s.crc32) << what;
                EXPECT_EQ(run.compressed_left, 0) << what;
                break;
            case golden::Verdict::bad_table:
                EXPECT_TRUE(bad_table) << what;
                break;
            case golden::Verdict::bad_data:
                EXPECT_FALSE(bad_table) << what;
                EXPECT_TRUE(run.crc != s.crc32 || run.compressed_left != 0) << what;
                break;
            }
        }
    }
}

}  // namespace
