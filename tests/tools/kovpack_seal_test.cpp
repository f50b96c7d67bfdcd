// kovpack_seal_test.cpp -- kovpack create --seal as a user runs it: a text that is
// too long is refused before anything is written, and a sealed self-extractor made
// from the Linux stub verifies and shows its text.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host_run.h"

namespace fs = std::filesystem;
using e2e::run_program;

namespace {

class KovpackSeal : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::path(E2E_WORK_DIR) / "kovpack_seal" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        e2e::write_binary_file((folder_ / "A.TXT").string(), "alpha\n");
    }
    e2e::RunResult kovpack(const std::vector<std::string> &args) { return run_program(KOVPACK, args, folder_.string(), ""); }

    fs::path folder_;
};

TEST_F(KovpackSeal, TextOver76CharactersIsRefusedAndNothingWritten)
{
    e2e::RunResult run = kovpack({"create", "--seal", std::string(77, 'x'), "-s", KOVSFXV_HOST, "SFX", "A.TXT"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.error_output, "kovpack: SFX: the seal text has 77 characters; at most 76 fit in the envelope\n");
    EXPECT_FALSE(fs::exists(folder_ / "SFX"));
}

TEST_F(KovpackSeal, SealedSelfExtractorVerifiesWithItsText)
{
    std::string text(76, 'k');
    ASSERT_EQ(kovpack({"create", "-m", "0", "--seal", text, "-s", KOVSFXV_HOST, "SFX", "A.TXT"}).exit_code, 0);
    e2e::RunResult run = run_program((folder_ / "SFX").string(), {"-t"}, folder_.string(), "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.output.find("*** Verifying KOV-SECURITY envelope ... Valid envelope!\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("*** Valid KOV-SECURITY envelope signature: \n*** " + text + "\n"), std::string::npos)
        << run.output;
    // A plain archive seals too, on its own.
    EXPECT_EQ(kovpack({"create", "--seal", "plain", "PLAIN.KOV", "A.TXT"}).exit_code, 0);
    EXPECT_NE(kovpack({"list", "PLAIN.KOV"}).output.find("secured"), std::string::npos);
}

}  // namespace
