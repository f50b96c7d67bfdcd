// linux_help_test.cpp -- --help on the Linux self-extractors: the program's own help,
// exactly as -? prints it, and then the long options.
#include <filesystem>

#include <gtest/gtest.h>

#include "host_run.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Runs each self-extractor twice in one fresh folder, with -? and then --help, and compares the
// outputs: the second must start with the whole of the first and end with exactly the long
// options. The name labels the case and its folder, the path is what runs.
struct Stub {
    const char *name;
    const char *path;
};

class LinuxHelp : public testing::TestWithParam<Stub> {};

TEST_P(LinuxHelp, IsTheProgramsHelpThenTheLongOptions)
{
    fs::path work = fs::path(E2E_WORK_DIR) / "linux_help" / GetParam().name;
    // Leftovers of an earlier run would fail the emptiness check at the end.
    fs::remove_all(work);
    fs::create_directories(work);
    RunResult dos_help = run_program(GetParam().path, {"-?"}, work.string(), "");
    RunResult linux_help = run_program(GetParam().path, {"--help"}, work.string(), "");
    EXPECT_EQ(dos_help.exit_code, 0);
    EXPECT_EQ(linux_help.exit_code, 0);
    // An empty -? output would match as a prefix of anything, so real help text is required first.
    ASSERT_NE(dos_help.output.find("Usage:"), std::string::npos);
    EXPECT_EQ(dos_help.output.find("--target"), std::string::npos) << "-? prints what it always printed";
    // Fatal on mismatch: if --help printed less than -?, the next substr would start past the end
    // and throw std::out_of_range.
    ASSERT_EQ(linux_help.output.substr(0, dos_help.output.size()), dos_help.output);
    EXPECT_EQ(linux_help.output.substr(dos_help.output.size()),
              "\nLinux options:\n"
              "  --help          this text\n"
              "  --version       the version\n"
              "  --target DIR    extract below DIR, making it if needed\n"
              "  --list          list the contents\n"
              "  --check         test the contents\n"
              "  --quiet         no progress indicator\n"
              "  --noexec        extract only: the archive's command is not run\n"
              "  -- ARGS...      arguments for the archive's command\n");
    EXPECT_TRUE(fs::is_empty(work)) << "--help makes nothing";
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(BothStubs, LinuxHelp,
                         testing::Values(Stub{"kovsfxv", KOVSFXV_HOST}, Stub{"kovsfx", KOVSFX_HOST}),
                         [](const testing::TestParamInfo<Stub> &info) { return std::string(info.param.name); });

}  // namespace
