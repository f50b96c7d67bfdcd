// kovpack_verdict_test.cpp -- kovpack test says of a member what the self-extractor
// says: every golden stream and a table of damaged members, each in an archive of
// its own behind the Linux KOVSFXV, tested by both; their verdicts and their exit
// codes' sense agree, and members whose decoded size is not the declared one fail.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "golden_streams.h"
#include "host_run.h"

namespace fs = std::filesystem;
using e2e::RunResult;

namespace {

struct VerdictCase {
    std::string name;
    kov::MemberSpec member;
    bool cut_inside_data = false;  // the file ends inside the member's data
    bool must_fail = false;        // both must call it damaged, not only agree
};

kov::MemberSpec member_of(const golden::GoldenStream &stream)
{
    kov::MemberSpec member;
    member.name = "MEMBER.BIN";
    member.method = stream.method;
    member.data = stream.data;
    member.original_size = stream.original_size;
    member.file_crc = stream.crc32;
    return member;
}

const golden::GoldenStream *golden_named(const std::vector<golden::GoldenStream> &streams, const std::string &name)
{
    for (const golden::GoldenStream &stream : streams)
        if (stream.name == name)
            return &stream;
    return nullptr;
}

// Every golden stream as a member, then damaged members made from a good stream and
// the ones the stubs' review found.
std::vector<VerdictCase> verdict_cases()
{
    std::vector<golden::GoldenStream> streams = golden::golden_streams();
    std::vector<VerdictCase> cases;
    for (const golden::GoldenStream &stream : streams)
        cases.push_back({"golden_" + stream.name, member_of(stream)});
    const golden::GoldenStream *text = golden_named(streams, "text_three_windows");
    if (text == nullptr)
        return cases;
    // Zeros after the stream read as the fill past the data does: they decode the
    // same, but are bytes the stream does not use.
    VerdictCase left_over{"unused_zero_bytes_after_the_stream", member_of(*text)};
    left_over.member.data.insert(left_over.member.data.end(), 64, 0x00);
    cases.push_back(left_over);
    VerdictCase other_bytes{"other_bytes_after_the_stream", member_of(*text)};
    other_bytes.member.data.insert(other_bytes.member.data.end(), 64, 0x5A);
    cases.push_back(other_bytes);
    VerdictCase shorter{"declared_size_shorter_than_the_stream", member_of(*text)};
    shorter.member.original_size = 50000;
    cases.push_back(shorter);
    VerdictCase flipped{"one_byte_flipped", member_of(*text)};
    flipped.member.data[flipped.member.data.size() / 2] ^= 0x10;
    cases.push_back(flipped);
    VerdictCase wrong_crc{"wrong_crc", member_of(*text)};
    wrong_crc.member.file_crc = text->crc32 ^ 1;
    cases.push_back(wrong_crc);
    kov::MemberSpec huge;
    huge.name = "MEMBER.BIN";
    huge.method = 1;
    huge.original_size = 0x80000000u;
    huge.file_crc = 0;
    // Data that decodes to another size than declared, with the CRC-32 of what it
    // does decode to.
    cases.push_back({"huge_declared_size_crc_zero", huge, false, true});
    kov::MemberSpec stored = kov::stored_member("MEMBER.BIN", kov::Bytes(5000, 0x41));
    VerdictCase stored_bad{"stored_wrong_crc", stored};
    stored_bad.member.file_crc = 0;
    cases.push_back(stored_bad);
    VerdictCase stored_short{"stored_declared_longer", stored, false, true};
    stored_short.member.original_size = 6000;
    cases.push_back(stored_short);
    VerdictCase stored_long{"stored_declared_shorter", stored, false, true};
    stored_long.member.original_size = 4000;
    cases.push_back(stored_long);
    VerdictCase stored_empty{"stored_empty_huge_declared_size", kov::stored_member("MEMBER.BIN", {}), false, true};
    stored_empty.member.original_size = 0x80000000u;
    cases.push_back(stored_empty);
    VerdictCase cut{"stored_cut_inside_its_data", stored};
    cut.cut_inside_data = true;
    cases.push_back(cut);
    return cases;
}

class KovpackVerdicts : public testing::TestWithParam<VerdictCase> {
protected:
    void SetUp() override
    {
        folder_ = fs::path(E2E_WORK_DIR) / "kovpack_verdicts" / GetParam().name;
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    fs::path folder_;
};

// The member's own line of a run: "OK", or what went wrong.
bool member_ok(const std::string &output, const std::string &marker)
{
    size_t at = output.find(marker);
    if (at == std::string::npos)
        return false;
    std::string line = output.substr(at, output.find('\n', at) - at);
    return line.find("OK") != std::string::npos && line.find("error") == std::string::npos &&
           line.find("Bad") == std::string::npos;
}

TEST_P(KovpackVerdicts, KovpackTestAgreesWithTheSelfExtractor)
{
    const VerdictCase &c = GetParam();
    kov::ArchiveBuilder builder;
    builder.add(c.member);
    kov::Bytes archive = builder.finish();
    if (c.cut_inside_data)
        archive.resize(archive.size() - 1000);
    std::string stub = e2e::read_text_file(KOVSFXV_HOST);
    ASSERT_FALSE(stub.empty());
    e2e::write_binary_file((folder_ / "SETUP").string(), stub + std::string(archive.begin(), archive.end()));
    fs::permissions(folder_ / "SETUP", fs::perms::owner_all);

    RunResult self_extractor = e2e::run_program((folder_ / "SETUP").string(), {"-t"}, folder_.string(), "");
    RunResult kovpack = e2e::run_program(KOVPACK, {"test", "SETUP"}, folder_.string(), "");
    ASSERT_FALSE(self_extractor.timed_out);
    ASSERT_FALSE(kovpack.timed_out);
    bool stub_ok = member_ok(self_extractor.output, "Testing MEMBER.BIN");
    bool kovpack_ok = member_ok(kovpack.output, "Testing MEMBER.BIN");
    EXPECT_EQ(kovpack_ok, stub_ok) << "KOVSFXV:\n"
                                   << self_extractor.output << "kovpack:\n"
                                   << kovpack.output << kovpack.error_output;
    EXPECT_EQ(kovpack.exit_code == 0, self_extractor.exit_code == 0)
        << "KOVSFXV exit " << self_extractor.exit_code << ", kovpack exit " << kovpack.exit_code;
    EXPECT_TRUE(kovpack.exit_code == 0 || kovpack.exit_code == 2) << kovpack.exit_code;
    if (c.must_fail) {
        EXPECT_FALSE(stub_ok) << self_extractor.output;
        EXPECT_EQ(self_extractor.exit_code, 3) << "a CRC error";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryGoldenStreamAndDamage, KovpackVerdicts, testing::ValuesIn(verdict_cases()),
                         [](const testing::TestParamInfo<VerdictCase> &info) { return info.param.name; });

}  // namespace
