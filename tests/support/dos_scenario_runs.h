// dos_scenario_runs.h -- the scenario tables against the DOS self-extractors in a DOS
// machine: DOSBox, or FreeDOS in QEMU.
//
// All chosen scenarios run first, in a few sessions side by side (one folder per
// scenario on each session's drive C:, diskette scenarios on its diskette); each
// scenario is then judged as its own test. What DOS changes: output and text files
// end lines with CR LF, names on disk are 8.3 and upper-case, @SFX@ and @DIR@ are DOS
// paths. Standard error and absolute paths are never checked (a DOS shows the first
// on its console and has no host paths); stamps and read-only bits only where the
// DOS keeps them (DOSBox fakes both, and as root finds every file writable).
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos_jobs.h"
#include "scenario.h"

namespace e2e {

using DosSessionRunner = std::function<std::vector<DosResult>(const std::string &root, const std::vector<DosJob> &jobs,
                                                              int timeout_seconds, std::string &error)>;

struct DosMachineKind {
    std::string work_folder;  // below the tests' work folder
    char diskette_drive;      // the drive letter diskette scenarios run on
    DosSessionRunner run;
    size_t most_sessions;
    bool keeps_attributes;    // stamps and read-only bits are set up and checked
    std::function<bool(const Scenario &)> chosen;
};

struct PlacedScenario {
    size_t scenario;  // index in all_scenarios()
    std::filesystem::path sandbox;  // host folder of the scenario; the run happens in its RUN folder
    std::string dos_folder;
    char drive = 'C';
    DosResult result;
    std::string session_error;
};

class DosScenarioRuns {
public:
    explicit DosScenarioRuns(DosMachineKind kind);
    const PlacedScenario *find(size_t scenario) const;
    const std::string &setup_error() const { return setup_error_; }
    const DosMachineKind &kind() const { return kind_; }

private:
    void run_all();

    DosMachineKind kind_;
    std::vector<PlacedScenario> placed_;
    std::string setup_error_;
};

// The indices of the scenarios the kind runs.
std::vector<size_t> chosen_scenarios(const DosMachineKind &kind);
// Judges one scenario's run (gtest assertions).
void check_dos_scenario(const DosScenarioRuns &runs, size_t scenario);

}  // namespace e2e
