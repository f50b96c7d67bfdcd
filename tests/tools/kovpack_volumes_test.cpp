// kovpack_volumes_test.cpp -- kovpack create --volume-size as a user runs it: the set
// of a self-extractor and its volumes, no file above the size, the names the
// self-extractor looks for, compressed and sealed parts, a size too small for the
// stub, and kovpack list over the whole set. The Linux self-extractor then extracts
// and tests what kovpack made. A compressed set keeps the bytes recorded for it.
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "fixtures.h"
#include "host_run.h"
#include "volume_split.h"

namespace fs = std::filesystem;
using e2e::run_program;

namespace {

class KovpackVolumes : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::path(E2E_WORK_DIR) / "kovpack_volumes" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "IN");
        // Sizes that follow the stub's, so that the sets below keep their count of files.
        noise_ = e2e::noise(fs::file_size(KOVSFXV_HOST) + 150000, 11);
        for (size_t i = 0; i < text_.size(); ++i)
            text_[i] = "the quick brown fox jumps over the lazy dog\n"[i % 44] + char(i / 4000 % 3);
        e2e::write_binary_file((folder_ / "IN" / "A.TXT").string(), "alpha\n");
        e2e::write_binary_file((folder_ / "IN" / "NOISE.BIN").string(), noise_);
        e2e::write_binary_file((folder_ / "IN" / "TEXT.DOC").string(), text_);
    }
    e2e::RunResult kovpack(const std::vector<std::string> &args) { return run_program(KOVPACK, args, folder_.string(), ""); }
    e2e::RunResult setup(const std::vector<std::string> &args)
    {
        return run_program((folder_ / "SETUP.EXE").string(), args, folder_.string(), "");
    }
    std::vector<fs::path> set_files() const
    {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(folder_))
            if (entry.path().filename().string().rfind("SETUP.", 0) == 0)
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    void expect_extracted()
    {
        EXPECT_EQ(e2e::read_text_file((folder_ / "OUT" / "IN" / "NOISE.BIN").string()), noise_);
        EXPECT_EQ(e2e::read_text_file((folder_ / "OUT" / "IN" / "TEXT.DOC").string()), text_);
        EXPECT_EQ(e2e::read_text_file((folder_ / "OUT" / "IN" / "A.TXT").string()), "alpha\n");
    }

    fs::path folder_;
    std::string noise_;
    std::string text_ = std::string(150000, '\0');
};

size_t stub_size() { return fs::file_size(KOVSFXV_HOST); }

TEST_F(KovpackVolumes, SizesAndNamesParseAndFollowTheSelfExtractorsRule)
{
    // The diskettes give what a formatted one holds for files, so that a volume fits.
    EXPECT_EQ(kov::parse_volume_size("360K"), 362496u);
    EXPECT_EQ(kov::parse_volume_size("720K"), 730112u);
    EXPECT_EQ(kov::parse_volume_size("1200K"), 1213952u);
    EXPECT_EQ(kov::parse_volume_size("1440k"), 1457664u);
    EXPECT_EQ(kov::parse_volume_size("1441K"), 1441u * 1024);
    EXPECT_EQ(kov::parse_volume_size("2M"), 2u * 1024 * 1024);
    EXPECT_EQ(kov::parse_volume_size("65000"), 65000u);
    EXPECT_EQ(kov::parse_volume_size("12X"), std::nullopt);
    EXPECT_EQ(kov::parse_volume_size("K"), std::nullopt);
    EXPECT_EQ(kov::next_volume_name("SETUP.EXE"), "SETUP.E01");
    EXPECT_EQ(kov::next_volume_name("SETUP.E09"), "SETUP.E10");
    EXPECT_EQ(kov::next_volume_name("SETUP.E99"), "SETUP.E00");
    EXPECT_EQ(kov::next_volume_name("SETUP.E00"), "SETUP.E01");
    EXPECT_EQ(kovpack({"create", "--volume-size", "12X", "SET.KOV", "IN"}).exit_code, 2);
}

// The splitter itself: every volume within the size, parts that join up, and a set
// refused when it needs more volumes than the names have numbers (the first file,
// then 01 to 99 and 00).
TEST(VolumeSplit, PartsJoinUpWithinTheSizeAndTheNamesSetTheLimit)
{
    struct Case {
        size_t content;
        bool fits;
    } cases[] = {{5000, true}, {9000, true}, {12000, false}};
    for (const Case &c : cases) {
        kov::Bytes content(c.content);
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = uint8_t(i * 13);
        std::vector<kov::SplitMember> members{{kov::stored_member("BIG.DAT", content), content}};
        kov::VolumeLayout layout{.volume_size = 200};
        if (!c.fits) {
            EXPECT_THROW(kov::split_into_volumes({}, members, kov::stored_part, layout), std::runtime_error);
            continue;
        }
        std::vector<kov::Bytes> volumes = kov::split_into_volumes({}, members, kov::stored_part, layout);
        EXPECT_LE(volumes.size(), 101u);
        for (const kov::Bytes &volume : volumes)
            EXPECT_LE(volume.size(), 200u);
        // Every volume but the last says that another follows (the main header's flags).
        for (size_t v = 0; v < volumes.size(); ++v)
            EXPECT_EQ((volumes[v][8] & kov::flag_volume) != 0, v + 1 < volumes.size()) << v;
    }
}

TEST_F(KovpackVolumes, StoredSetSpansThreeFilesNoneAboveTheSize)
{
    size_t size = stub_size() + 100000;
    ASSERT_EQ(kovpack({"create", "-m", "0", "--volume-size", std::to_string(size), "-s", KOVSFXV_HOST, "SETUP.EXE", "IN"})
                  .exit_code,
              0);
    std::vector<fs::path> files = set_files();
    ASSERT_EQ(files.size(), 3u);  // SETUP.E01, SETUP.E02 and SETUP.EXE
    EXPECT_EQ(files.back().filename(), "SETUP.EXE");
    for (const fs::path &file : files)
        EXPECT_LE(fs::file_size(file), size) << file;
    e2e::RunResult run = setup({"-y", "OUT/"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Continued on next volume, OK"), std::string::npos) << run.output;
    expect_extracted();

    // One listing for the set, its parts in -v.
    e2e::RunResult list = kovpack({"list", "-v", "SETUP.EXE"});
    EXPECT_EQ(list.exit_code, 0) << list.error_output;
    EXPECT_NE(list.output.find(", 3 volumes\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("\nvolume 3: SETUP.E02, archive at offset 0\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find(" in SETUP.E01 at position "), std::string::npos) << list.output;
}

// Compressed parts are each a stream of their own with their own CRC-32; sealed
// volumes each carry an envelope, which the self-extractor checks volume by volume.
TEST_F(KovpackVolumes, CompressedAndSealedPartsTestAndExtract)
{
    size_t size = stub_size() + 32 * 1024;
    // The fast method: the splitter compresses part by part, slow under the sanitizers at -m1.
    ASSERT_EQ(kovpack({"create", "-m", "3", "--seal", "volumes", "--volume-size", std::to_string(size), "-s",
                       KOVSFXV_HOST, "SETUP.EXE", "IN"})
                  .exit_code,
              0);
    std::vector<fs::path> files = set_files();
    ASSERT_EQ(files.size(), 3u);
    for (const fs::path &file : files)
        EXPECT_LE(fs::file_size(file), size) << file;
    e2e::RunResult test = setup({"-t", "-y"});
    EXPECT_EQ(test.exit_code, 0) << test.output;
    size_t signatures = 0;
    for (size_t at = 0; (at = test.output.find("*** Valid KOV-SECURITY envelope signature: \n*** volumes\n", at)) !=
                        std::string::npos;
         ++at)
        ++signatures;
    EXPECT_EQ(signatures, files.size()) << test.output;
    EXPECT_EQ(setup({"-y", "OUT/"}).exit_code, 0);
    expect_extracted();
}

// Encrypted through the module by kovpack, decrypted by the stub through the same
// module file, which is loaded once for the whole set.
TEST_F(KovpackVolumes, ModuleEncryptedSetExtractsLoadingTheModuleOnce)
{
    if (!fs::exists(KOVCRYPT_COM))
        GTEST_SKIP() << "no encryption module in this build";
    fs::copy_file(KOVCRYPT_COM, folder_ / "KOVCRYPT.COM");
    size_t size = stub_size() + 48 * 1024;
    ASSERT_EQ(kovpack({"create", "-m", "3", "-g", "sesame", "--module", "KOVCRYPT.COM", "--volume-size",
                       std::to_string(size), "-s", KOVSFXV_HOST, "SETUP.EXE", "IN"})
                  .exit_code,
              0);
    ASSERT_GE(set_files().size(), 2u);
    e2e::RunResult run = setup({"-y", "-gsesame", "OUT/"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    size_t loads = 0;
    for (size_t at = 0; (at = run.output.find("Loading ", at)) != std::string::npos; ++at)
        ++loads;
    EXPECT_EQ(loads, 1u) << run.output;
    expect_extracted();
}

TEST_F(KovpackVolumes, SizeTooSmallForTheStubIsRefusedAndNothingWritten)
{
    e2e::RunResult run =
        kovpack({"create", "--volume-size", std::to_string(stub_size() + 60), "-s", KOVSFXV_HOST, "SETUP.EXE", "IN"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error_output.find("cannot hold the stub and one header: at least "), std::string::npos)
        << run.error_output;
    EXPECT_TRUE(set_files().empty());
}

// Words with stretches of noise: a part of a few hundred kilobytes holds more than a
// segment of them, and the noise makes the sizes grow unevenly.
std::string words_and_noise(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    const char *words[] = {"volume ", "segment ", "cut ", "part ", "of ", "the ", "search\n", "bisection "};
    std::string data;
    while (data.size() < size) {
        if (random() % 150 == 0)
            for (unsigned i = random() % 300; i > 0; --i)
                data += char(random());
        data += words[random() % 8];
    }
    data.resize(size);
    return data;
}

// The set as it was when each length the cut search tried was coded from the start of
// its part, one after the other: a quicker search must find the same cuts. The set is
// the same on one thread and on four; a garbled one keeps its zeros at the end.
TEST(KovpackVolumeBytes, SetStaysAsRecordedOnOneThreadOrFour)
{
    fs::path folder = fs::path(E2E_WORK_DIR) / "kovpack_volume_bytes";
    fs::remove_all(folder);
    fs::create_directories(folder / "IN");
    // Cuts in a file's second segment, twice, and in another's only one, each at least a
    // chunk of the parser in.
    e2e::write_binary_file((folder / "IN" / "BIG.BIN").string(), words_and_noise(4300000, 21));
    e2e::write_binary_file((folder / "IN" / "MID.TXT").string(), words_and_noise(1040000, 22));
    e2e::write_binary_file((folder / "IN" / "SMALL.TXT").string(), words_and_noise(90000, 23));
    struct Volume {
        std::string name;
        uint64_t size;
        uint32_t crc;
        bool operator==(const Volume &) const = default;
    };
    const std::vector<Volume> plain = {{"SET.K01", 409600, 0x5CD3C4D5},
                                       {"SET.K02", 409600, 0x2D338E5E},
                                       {"SET.K03", 112392, 0x80A2C417},
                                       {"SET.KOV", 409600, 0xB43882EE}};
    const std::vector<Volume> garbled = {{"SET.K01", 409600, 0x6936742F},
                                         {"SET.K02", 409600, 0x2E321FCE},
                                         {"SET.K03", 112414, 0xC5C4B524},
                                         {"SET.KOV", 409600, 0x24F788F3}};
    struct Run {
        std::vector<std::string> options;
        const std::vector<Volume> &recorded;
    };
    const Run runs[] = {{{"-j", "1"}, plain}, {{"-j", "4"}, plain}, {{"-j", "4", "-g", "secret"}, garbled}};
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // every stamp 2023-11-14 22:13:20 UTC
    for (const Run &run : runs) {
        fs::remove_all(folder / "SET");
        fs::create_directories(folder / "SET");
        std::vector<std::string> args = {"create", "-q", "--volume-size", "400K"};
        args.insert(args.end(), run.options.begin(), run.options.end());
        args.insert(args.end(), {"SET/SET.KOV", "IN"});
        e2e::RunResult made = run_program(KOVPACK, args, folder.string(), "");
        EXPECT_EQ(made.exit_code, 0) << made.error_output;
        std::vector<Volume> volumes;
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(folder / "SET"))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files) {
            std::string bytes = e2e::read_text_file(file.string());
            volumes.push_back(
                {file.filename().string(), bytes.size(), kov::crc32_of(kov::Bytes(bytes.begin(), bytes.end()))});
        }
        EXPECT_TRUE(volumes == run.recorded) << testing::PrintToString(run.options);
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
