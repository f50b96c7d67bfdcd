// dos_scenarios_test.cpp -- every scenario not marked host_only against the DOS
// self-extractor in DOSBox (dos_scenario_runs.h).
#include <gtest/gtest.h>

#include "dos_scenario_runs.h"
#include "dosbox_run.h"

using namespace e2e;

namespace {

// DOSBox fakes stamps and attributes: setup files get their stamps (DOSBox reads them
// from the host) but not their read-only bit, and nothing of either is checked.
DosMachineKind dosbox_kind()
{
    return DosMachineKind{.work_folder = "dos",
                          .diskette_drive = 'A',
                          .run = run_dosbox_session,
                          .most_sessions = 8,
                          .keeps_attributes = false,
                          .chosen = [](const Scenario &s) { return s.target != Target::host_only; }};
}

const DosScenarioRuns &runs()
{
    static DosScenarioRuns all(dosbox_kind());
    return all;
}

class DosScenario : public testing::TestWithParam<size_t> {};

TEST_P(DosScenario, Runs) { check_dos_scenario(runs(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Dos, DosScenario, testing::ValuesIn(chosen_scenarios(dosbox_kind())),
                         [](const testing::TestParamInfo<size_t> &info) { return all_scenarios()[info.param].name; });

}  // namespace
