// dos_memory_test.cpp -- what a sealed installer's envelope check leaves the rest of
// the run, in DOSBox and under FreeDOS: the memory the check's digest and buffer took
// is given back, so decoding sees as much free memory (-&v) as with the check skipped.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "dos_scenario_runs.h"
#include "dosbox_run.h"
#include "fixtures.h"
#include "freedos_run.h"
#include "host_run.h"
#include "scenario_files.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// The first "(near=..., far=...)" report of a run, or "" when it printed none.
std::string first_memory_report(const std::string &output)
{
    std::smatch found;
    static const std::regex report(R"(\(near=\s*\d+, far=\s*\d+\))");
    return std::regex_search(output, found, report) ? found.str() : "";
}

class DosMemory : public testing::TestWithParam<std::string> {};

TEST_P(DosMemory, AnEnvelopeCheckGivesBackTheMemoryItTook)
{
    std::string stub = read_text_file(KOVSFXV_DOS);
    ASSERT_EQ(stub.compare(0, 2, "MZ"), 0) << "no KOVSFXV.EXE at " << KOVSFXV_DOS;
    fs::path root = fs::path(E2E_WORK_DIR) / ("dos-memory-" + GetParam());
    std::error_code ignored;
    fs::remove_all(root, ignored);
    Scenario sealed{.name = "sealed", .archive = two_member_archive(), .seal_text = "KOV test team"};
    prepare_work_folder(sealed, root / "RUN", stub, FileRules{.on_disk = [](const std::string &p) { return fs::path(p); }});

    DosSessionRunner run = GetParam() == "dosbox" ? DosSessionRunner(run_dosbox_session)
                                                  : DosSessionRunner(run_freedos_session);
    std::string error;
    std::vector<DosResult> results = run(fs::canonical(root).string(),
                                         {{"\\RUN", "SFX.EXE", {"-t", "-&v"}, ""}, {"\\RUN", "SFX.EXE", {"-t", "-&v", "-a"}, ""}},
                                         90, error);
    ASSERT_EQ(results.size(), 2u) << error;
    for (const DosResult &r : results) {
        ASSERT_TRUE(r.finished) << error;
        EXPECT_EQ(r.exit_code, 0) << r.output;
    }
    ASSERT_NE(results[0].output.find("Valid envelope!"), std::string::npos) << results[0].output;
    std::string checked = first_memory_report(results[0].output), skipped = first_memory_report(results[1].output);
    ASSERT_NE(skipped, "") << results[1].output;
    EXPECT_EQ(checked, skipped);
}

INSTANTIATE_TEST_SUITE_P(Machines, DosMemory, testing::Values("dosbox", "freedos"),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

}  // namespace
