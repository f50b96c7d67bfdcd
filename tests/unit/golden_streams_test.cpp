// golden_streams_test.cpp -- the decoder on streams assembled apart from our encoder
// (tests/golden): each loop of the build gives the verdict the stream must give.
#include <gtest/gtest.h>

#include <tuple>

#include "decode/lz_decoder.h"
#include "decode_harness.h"
#include "golden_streams.h"

namespace {

// The name labels the loop in test listings and test names; run and from_file are copied into the
// harness setup.
struct Loop {
    const char *name;
    bool (*run)();
    bool from_file = false;  // the loop's own path is the one for a stream
};

// In test listings, by name.
void PrintTo(const Loop &loop, std::ostream *out) { *out << loop.name; }

const Loop loops[] = {{"reference", decode_lz_reference},
                      {"portable", decode_lz_portable},
                      {"quick", decode_lz_quick, true},
                      {"wide", decode_lz_wide},
                      {"wide_plain", decode_lz_wide_plain},
                      {"wide_literal_runs", decode_lz_wide_literal_runs},
                      {"wide_mixed", decode_lz_wide_mixed}};

// Loaded on the first call and kept, so the count used to generate the tests, the test names and
// the test bodies index the same list.
const std::vector<golden::GoldenStream> &streams()
{
    static const std::vector<golden::GoldenStream> all = golden::golden_streams();
    return all;
}

class GoldenStreams : public testing::TestWithParam<std::tuple<size_t, Loop>> {};

// The parametrized tests are generated from this list, so a folder with too few streams would just
// yield fewer of them; this test turns that into a failure.
TEST(GoldenStreamsFolder, HoldsTheStreams) { ASSERT_GE(streams().size(), 10u) << "no golden streams in " << GOLDEN_DIR; }

// Decodes one stream with one loop and compares the outcome with the stream's verdict. A bad table
// is recognized by the message the run printed.
TEST_P(GoldenStreams, LoopGivesTheVerdict)
{
    const golden::GoldenStream &s = streams()[std::get<0>(GetParam())];
    harness::DecodeSetup setup;
    setup.method = s.method;
    setup.original_size = int32_t(s.original_size);
    setup.symbol_loop = std::get<1>(GetParam()).run;
    setup.from_file = std::get<1>(GetParam()).from_file;
    harness::DecodeRun run = harness::decode_bytes(s.data, setup);
    bool bad_table = run.printed.find("Bad file data, ") != std::string::npos;
    switch (s.verdict) {
    case golden::Verdict::ok:
        EXPECT_FALSE(bad_table);
        EXPECT_EQ(run.output.size(), s.original_size);
        EXPECT_EQ(run.crc, s.crc32);
        // A good stream must also be used up: the right output with input left over still fails.
        EXPECT_EQ(run.compressed_left, 0);
        break;
    case golden::Verdict::bad_table:
        EXPECT_TRUE(bad_table);
        break;
    case golden::Verdict::bad_data:
        EXPECT_FALSE(bad_table);
        // Damage outside the tables may show as a wrong check value or as unread input, and either
        // is enough. Output size is not compared here.
        EXPECT_TRUE(run.crc != s.crc32 || run.compressed_left != 0);
        break;
    }
}

// Crosses each stream index with each loop, so ten streams and the seven loops would give 70
// tests.
INSTANTIATE_TEST_SUITE_P(EveryStream, GoldenStreams,
                         testing::Combine(testing::Range(size_t(0), streams().size()), testing::ValuesIn(loops)),
                         [](const testing::TestParamInfo<GoldenStreams::ParamType> &info) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so stream names must keep to these characters.
                             return streams()[std::get<0>(info.param)].name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
