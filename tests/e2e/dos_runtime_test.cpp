// dos_runtime_test.cpp -- runs RUNCHECK.EXE (tests/dos_runtime) in DOSBox and under
// FreeDOS: the DOS runtime's checks that need real mode (the interrupt entries, the
// module's far call, ...), each reported as its own line.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "dos_scenario_runs.h"
#include "dosbox_run.h"
#include "freedos_run.h"
#include "host_run.h"

namespace fs = std::filesystem;
using namespace e2e;

// Runs once per machine name: a fresh work tree gets RUNCHECK.EXE, one session runs it, and its
// captured output is then judged line by line along with its exit code.
class DosRuntime : public testing::TestWithParam<std::string> {};

TEST_P(DosRuntime, AllChecksPassInRealMode)
{
    // The machine's name is part of the folder, so one instance's clean-up can't delete the
    // other's tree.
    fs::path root = fs::path(E2E_WORK_DIR) / ("dos-runtime-" + GetParam());
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root / "RUN");
    std::string program = read_text_file(RUNCHECK_DOS);
    ASSERT_FALSE(program.empty()) << "no RUNCHECK.EXE at " << RUNCHECK_DOS;
    write_binary_file((root / "RUN" / "RUNCHECK.EXE").string(), program);

    std::string error;
    // Any parameter other than "dosbox" selects FreeDOS.
    DosSessionRunner run = GetParam() == "dosbox" ? DosSessionRunner(run_dosbox_session)
                                                  : DosSessionRunner(run_freedos_session);
    // The inner quotes are part of the argument text itself.
    std::vector<DosResult> results =
        run(fs::canonical(root).string(), {{"\\RUN", "RUNCHECK.EXE", {"one", "\"two three\"", "four"}, ""}}, 60, error);
    ASSERT_TRUE(results[0].finished) << error;
    std::istringstream lines(results[0].output);
    std::string line;
    int checks = 0;
    while (std::getline(lines, line)) {
        // getline removes only the LF, so the CR of a DOS line end is dropped here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // rfind from position 0 matches only a prefix; lines starting with neither word are passed
        // over uncounted.
        if (line.rfind("ok ", 0) == 0)
            ++checks;
        else
            EXPECT_EQ(line.rfind("FAIL ", 0), std::string::npos) << line;
    }
    // At least 21 "ok" lines are required, so output that stops early without a FAIL line still
    // fails.
    EXPECT_GT(checks, 20) << results[0].output;
    EXPECT_EQ(results[0].exit_code, 0) << results[0].output;
}

INSTANTIATE_TEST_SUITE_P(Machines, DosRuntime, testing::Values("dosbox", "freedos"),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });
