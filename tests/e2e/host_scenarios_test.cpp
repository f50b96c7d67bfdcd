// host_scenarios_test.cpp -- every scenario against the Linux self-extractor.
#include <filesystem>

#include <gtest/gtest.h>

#include "host_run.h"
#include "scenario.h"
#include "scenario_files.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// The parameter is a position in all_scenarios(), not in the filtered list, so the test body and
// the name generator look up the same scenario.
class HostScenario : public testing::TestWithParam<size_t> {};

TEST_P(HostScenario, Runs)
{
    const Scenario &s = all_scenarios()[GetParam()];
    // The run happens in sandbox/run, so that a file escaping the work folder lands
    // in sandbox where it can be seen.
    fs::path sandbox = fs::path(E2E_WORK_DIR) / "host" / s.name;
    std::error_code ignored;
    // A folder left without write or search permission by an earlier run would block the removal
    // below. On a first run there is no sandbox, and the error is dropped.
    fs::permissions(sandbox, fs::perms::all, fs::perm_options::add, ignored);
    // The iterator enters a folder only when it advances, so each folder gets its permissions back
    // before it is opened.
    for (auto &entry : fs::recursive_directory_iterator(sandbox, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(sandbox, ignored);
    fs::path work = sandbox / "run";
    fs::create_directories(work);
    // canonical() needs an existing path, so it follows the creation. The sandbox is then taken
    // from the resolved path, which keeps both under one prefix.
    work = fs::canonical(work);
    sandbox = work.parent_path();

    const char *stub_path = s.program == Program::compact ? KOVSFX_HOST : KOVSFXV_HOST;
    std::string stub = read_text_file(stub_path);
    ASSERT_FALSE(stub.empty()) << "no host stub at " << stub_path;
    std::string sfx = (work / "SFX.EXE").string();
    FileRules rules{.on_disk = [](const std::string &path) { return fs::path(path); },
                    .host_checks = true,
                    .attributes = true,
                    .display_program = DISPLAY_LOG_HOST,
                    .shown_sfx = sfx,
                    .shown_dir = work.string() + "/"};
    prepare_work_folder(s, work, stub, rules);

    RunResult run = run_program(sfx, s.args, work.string(), s.input);
    ASSERT_FALSE(run.timed_out) << "output so far:\n" << run.output;
    // With work at /tmp/x/run, @DIR@ becomes /tmp/x/run/ and @SFX@ becomes /tmp/x/run/SFX.EXE, the
    // same strings as in the rules.
    std::string expected = replace_all(replace_all(s.output, "@SFX@", sfx), "@DIR@", work.string() + "/");
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.exit_code, s.exit_code);
    EXPECT_EQ(run.error_output, "");
    check_scenario_files(s, sandbox, work, rules);
}

std::vector<size_t> host_scenarios()
{
    // If only scenario 1 of three is dos_only, the result is {0, 2}.
    std::vector<size_t> chosen;
    for (size_t i = 0; i < all_scenarios().size(); ++i)
        if (all_scenarios()[i].target != Target::dos_only)
            chosen.push_back(i);
    return chosen;
}

// GoogleTest needs these names to be unique and free of spaces and punctuation, which binds the
// scenario names too.
INSTANTIATE_TEST_SUITE_P(Host, HostScenario, testing::ValuesIn(host_scenarios()),
                         [](const testing::TestParamInfo<size_t> &info) { return all_scenarios()[info.param].name; });

}  // namespace
