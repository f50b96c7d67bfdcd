// kovpack_streaming_test.cpp -- kovpack create reads its inputs in segments and writes
// as it goes: its archives and volume sets are byte for byte the ones the in-memory
// encoder builds (inputs of several segments, every method, garbled, sealed, split,
// on one thread or several); a file too large for the size fields is refused before
// anything is written; a file that changes while it is read is refused by name.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "compressor.h"
#include "fixtures.h"
#include "host_run.h"
#include "input_segments.h"
#include "input_tree.h"
#include "seal.h"
#include "streamed_members.h"
#include "volume_split.h"

namespace fs = std::filesystem;
using kov::Bytes;

namespace {

// Text-like bytes (they compress), with a stretch of noise and trailing zeros.
Bytes mixed(size_t size, unsigned seed)
{
    // The generator is seeded and its sequence is fixed by the C++ standard, so a seed and size
    // give the same bytes in each run.
    std::mt19937 random(seed);
    const char *words[] = {"segment ", "window ", "history ", "stream ", "volume ", "seal\n", "of ", "the "};
    Bytes data;
    while (data.size() < size) {
        // About one round in 64 puts 300 random bytes before its word, so the text is broken by
        // stretches that do not compress.
        if (random() % 64 == 0)
            for (int i = 0; i < 300; ++i)
                data.push_back(uint8_t(random()));
        for (const char *c = words[random() % 8]; *c; ++c)
            data.push_back(uint8_t(*c));
    }
    data.resize(size);
    // The size must be at least 5000, or this range would begin before the data; the smallest size
    // used here is 20000.
    std::fill(data.end() - 5000, data.end(), 0);
    return data;
}

// One run described twice: options is what kovpack gets on its command line, and the fields after
// it tell the in-memory encoder the same. Both must be changed together, or the bytes differ for
// no fault of the program. An empty password or seal, or a volume size of 0, means that the
// feature is off.
struct StreamCase {
    const char *name;
    std::vector<std::string> options;
    uint8_t method;
    std::string password;
    std::string seal;
    size_t volume_size;
};

class KovpackStreaming : public testing::TestWithParam<StreamCase> {
protected:
    // The folder is named after the case, so case names must be unique.
    void SetUp() override
    {
        folder_ = fs::path(E2E_WORK_DIR) / "kovpack_streaming" / GetParam().name;
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "IN");
        // Two segments and a part (compressed), over a segment of noise (stored when
        // compression does not pay), an empty file.
        inputs_ = {{"LARGE.TXT", mixed(2 * kov::segment_bytes + 70001, 1)},
                   {"NOISE.BIN", kov::to_bytes(e2e::noise(kov::segment_bytes + 9000, 2))},
                   {"EMPTY.DAT", {}},
                   {"SMALL.TXT", mixed(20000, 3)}};
        for (const auto &[name, content] : inputs_)
            e2e::write_binary_file((folder_ / "IN" / name).string(), std::string(content.begin(), content.end()));
    }

    // The archive (or the set) as the in-memory encoder builds it: the whole content
    // compressed at once, then garbled, split and sealed.
    std::vector<Bytes> expected() const
    {
        const StreamCase &c = GetParam();
        std::vector<std::string> paths;
        for (const auto &input : inputs_)
            paths.push_back((folder_ / "IN" / input.first).string());
        // Reads the files that kovpack itself reads, so stamps and attributes come from the disk
        // and match whatever time the test runs at.
        kov::CollectedInputs collected = kov::collect_inputs(paths, kov::StampPolicy{});
        kov::MainHeaderSpec main;
        main.name = "OUT.KOV";
        main.host_data = c.password.empty() ? 0 : 1;
        std::vector<kov::SplitMember> members;
        // The newest member stamp becomes the archive's created and modified time below. Neither
        // comes from the clock, so two archives built at different moments can be equal.
        uint32_t newest = 0;
        // Entries and inputs_ are paired by index, which relies on one entry for each path, in the
        // order given.
        for (size_t i = 0; i < collected.entries.size(); ++i) {
            const kov::InputEntry &entry = collected.entries[i];
            newest = std::max(newest, entry.stamp);
            kov::SplitMember member;
            // Only the last part of the path is stored, so the member is LARGE.TXT although the
            // command line says IN/LARGE.TXT.
            member.fields.name = entry.parts.back();
            member.fields.stamp = entry.stamp;
            member.fields.file_attributes = entry.attributes;
            member.content = inputs_[i].second;
            members.push_back(std::move(member));
        }
        main.created = main.modified = newest;
        // Encodes one run of a member's bytes: the whole content for a single archive, or the
        // piece that split_into_volumes() puts in one volume. Name, stamp and attributes stay as
        // in fields; data, method, size and CRC come from the compression.
        auto encode = [&](const kov::MemberSpec &fields, const Bytes &run) {
            kov::MemberSpec part = fields;
            kov::MemberSpec packed = kov::compressed_member(fields.name, run, c.method, !c.password.empty());
            part.data = packed.data;
            part.method = packed.method;
            part.original_size = packed.original_size;
            part.file_crc = packed.file_crc;
            if (!c.password.empty()) {
                // The CRC is that of the bytes before garbling, so a missing one has to be filled
                // in here, before garble() changes the same buffer.
                if (!part.file_crc)
                    part.file_crc = kov::crc32_of(part.data);
                part.flags |= kov::flag_garbled;
                kov::garble(part.data, c.password, part.password_modifier);
            }
            return part;
        };
        std::vector<Bytes> files;
        if (c.volume_size != 0) {
            // Sealing comes after the split and makes each file longer, so the layout keeps room
            // for the envelope in advance; otherwise a full volume would outgrow its size.
            kov::VolumeLayout layout{c.volume_size, 0, c.seal.empty() ? 0 : size_t(envelope_block_size)};
            files = kov::split_into_volumes(main, members, encode, layout);
        } else {
            kov::ArchiveBuilder builder(main);
            for (const kov::SplitMember &member : members)
                builder.add(encode(member.fields, member.content));
            files.push_back(builder.finish());
        }
        // Sealing is last because it works on finished files; a change to a byte afterwards would
        // no longer match the seal.
        if (!c.seal.empty())
            for (Bytes &file : files)
                kov::seal_file(file, 0, c.seal);
        return files;
    }

    fs::path folder_;
    std::vector<std::pair<std::string, Bytes>> inputs_;
};

TEST_P(KovpackStreaming, SameBytesAsTheInMemoryEncoder)
{
    const StreamCase &c = GetParam();
    std::vector<std::string> args = {"create", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("OUT.KOV");
    for (const auto &input : inputs_)
        args.push_back("IN/" + input.first);
    e2e::RunResult run = e2e::run_program(KOVPACK, args, folder_.string(), "");
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    std::vector<Bytes> want = expected();
    std::string name = "OUT.KOV";
    // Follows the set by name from OUT.KOV. After the last volume, name holds the one that would
    // come next, and the check below the loop uses it to catch an extra file.
    for (size_t v = 0; v < want.size(); ++v) {
        std::string got = e2e::read_text_file((folder_ / name).string());
        EXPECT_EQ(got.size(), want[v].size()) << name;
        // Compared as a plain condition, so a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(got == std::string(want[v].begin(), want[v].end())) << name << " differs";
        name = kov::next_volume_name(name);
    }
    EXPECT_FALSE(fs::exists(folder_ / name)) << "one volume too many";
    // Members of several segments decode through the core, CRC-32 checked.
    std::vector<std::string> test = {"test", "-q"};
    if (!c.password.empty())
        test.insert(test.end(), {"-g", c.password});
    test.push_back("OUT.KOV");
    e2e::RunResult tested = e2e::run_program(KOVPACK, test, folder_.string(), "");
    EXPECT_EQ(tested.exit_code, 0) << tested.output << tested.error_output;
    // At least three volumes means that the set has one in the middle, continued from the volume
    // before and into the next.
    if (c.volume_size != 0)
        EXPECT_GT(want.size(), 2u) << "the set should span several volumes";
}

// The K of --volume-size is 1024 bytes, so 900K is matched by 900 * 1024 = 921600. Thread counts
// of 1 and 3 are set in two cases; the bytes must not depend on them.
const StreamCase stream_cases[] = {
    {"stored", {"-m", "0"}, 0, "", "", 0},
    {"best", {"-m", "1"}, 1, "", "", 0},
    {"lazy", {"-m", "2", "-j", "3"}, 2, "", "", 0},
    {"fast_one_thread", {"-m", "3", "-j", "1"}, 3, "", "", 0},
    {"garbled_sealed", {"-m", "2", "-g", "secret", "--seal", "streamed"}, 2, "secret", "streamed", 0},
    {"volumes_stored", {"-m", "0", "--volume-size", "900K"}, 0, "", "", 900 * 1024},
    {"volumes_lazy", {"-m", "2", "--volume-size", "400K"}, 2, "", "", 400 * 1024},
    {"volumes_fast_garbled_sealed", {"-m", "3", "--volume-size", "500K", "-g", "pw", "--seal", "set"}, 3, "pw", "set",
     500 * 1024},
};
// GoogleTest allows only letters, digits and underscores in these names, so the name column has to
// keep to them.
INSTANTIATE_TEST_SUITE_P(Table, KovpackStreaming, testing::ValuesIn(stream_cases),
                         [](const testing::TestParamInfo<StreamCase> &info) { return std::string(info.param.name); });

TEST(KovpackMemberSize, FilesBeyondTheSizeFieldsAreRefusedByName)
{
    // 0xFFFFFFFF, 4294967295 bytes, is the largest size that 32 bits hold and is still accepted;
    // one byte more is refused.
    EXPECT_EQ(kov::member_size_problem("F", 0xFFFFFFFFu), "");
    EXPECT_NE(kov::member_size_problem("BIG.IMG", 0x100000000u).find("BIG.IMG"), std::string::npos);

    // A sparse file of 5 GB: refused before a byte of it is read or written.
    fs::path folder = fs::path(E2E_WORK_DIR) / "kovpack_member_size";
    fs::remove_all(folder);
    fs::create_directories(folder);
    e2e::write_binary_file((folder / "BIG.IMG").string(), "");
    // truncate() sets the length without writing data. The cast comes before the shift because 5
    // << 30 = 5368709120 does not fit in a 32-bit int.
    ASSERT_EQ(truncate((folder / "BIG.IMG").c_str(), off_t(5) << 30), 0);
    e2e::RunResult run = e2e::run_program(KOVPACK, {"create", "OUT.KOV", "BIG.IMG"}, folder.string(), "");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error_output.find("BIG.IMG: 5368709120 bytes"), std::string::npos) << run.error_output;
    EXPECT_FALSE(fs::exists(folder / "OUT.KOV"));
}

TEST(KovpackInputSegments, AFileThatChangesWhileReadIsRefusedByName)
{
    fs::path folder = fs::path(E2E_WORK_DIR) / "kovpack_input_segments";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string path = (folder / "GROWS.TXT").string();
    e2e::write_binary_file(path, std::string(3000, 'a'));
    kov::InputSegments input;
    input.open(path);
    // The range to read is fixed by the size found at opening, so bytes added later would not be
    // picked up as content.
    input.start(0, input.identity().size);
    // Of the 3000 bytes, the first call takes 1000 and has nothing before it. The second asks for
    // 4000 but gets the 2000 that are left, with the first 1000 kept as history. The third finds
    // nothing and returns false.
    ASSERT_TRUE(input.next(1000));
    EXPECT_EQ(input.history(), 0u);
    ASSERT_TRUE(input.next(4000));
    EXPECT_EQ(input.history(), 1000u);  // the segment before, as history
    EXPECT_EQ(input.length(), 2000u);
    EXPECT_FALSE(input.next(1000));
    // An untouched file must pass; an exception here, outside the try block, fails the test.
    input.check_unchanged();
    // One byte longer, so the size differs even if the rewrite falls within the same tick of the
    // file's time stamp.
    e2e::write_binary_file(path, std::string(3001, 'a'));
    try {
        input.check_unchanged();
        ADD_FAILURE() << "a changed file was taken";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("GROWS.TXT changed"), std::string::npos) << error.what();
    }
}

}  // namespace
