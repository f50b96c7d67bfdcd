// freedos_scenarios_test.cpp -- the DOS scenarios again under the FreeDOS kernel in
// QEMU (dos_scenario_runs.h), a real DOS that keeps stamps and attributes: there
// setup files get both, the expected ones are checked, and the scenarios that need
// a read-only file run too.
#include <gtest/gtest.h>

#include "dos_scenario_runs.h"
#include "freedos_run.h"

using namespace e2e;

namespace {

DosMachineKind freedos_kind()
{
    return DosMachineKind{.work_folder = "freedos",
                          .diskette_drive = 'B',  // A: holds FreeDOS itself
                          .run = run_freedos_session,
                          .most_sessions = 8,
                          .keeps_attributes = true,
                          .chosen = [](const Scenario &s) { return s.target != Target::host_only || s.freedos_too; }};
}

const DosScenarioRuns &runs()
{
    static DosScenarioRuns all(freedos_kind());
    return all;
}

class FreedosScenario : public testing::TestWithParam<size_t> {};

TEST_P(FreedosScenario, Runs) { check_dos_scenario(runs(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Freedos, FreedosScenario, testing::ValuesIn(chosen_scenarios(freedos_kind())),
                         [](const testing::TestParamInfo<size_t> &info) { return all_scenarios()[info.param].name; });

}  // namespace
