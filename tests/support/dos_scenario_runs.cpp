// dos_scenario_runs.cpp -- placing the scenarios in DOS sessions, running them side by
// side and judging each run.
#include "dos_scenario_runs.h"

#include <algorithm>
#include <cctype>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "host_run.h"
#include "scenario_files.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// One path component as DOS stores it: upper case, name cut to 8 and extension to 3.
std::string dos_component(const std::string &name)
{
    std::string upper = name;
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // The first dot splits the name: "longfilename.text" becomes "LONGFILE.TEX" and "a.tar.gz"
    // becomes "A.TAR". With no dot, or one in front, the whole name is cut to 8. Names that differ
    // only in the part cut off end up the same.
    size_t dot = upper.find('.');
    if (dot == std::string::npos || dot == 0)
        return upper.substr(0, 8);
    return upper.substr(0, std::min<size_t>(dot, 8)) + "." + upper.substr(dot + 1, 3);
}

// A '/' separated relative path as DOS names it on disk.
fs::path dos_path(const std::string &path)
{
    fs::path out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Empty components are skipped, so "sub//b.txt" gives SUB/B.TXT and an empty path stays
        // empty.
        if (end > start)
            out /= dos_component(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// DOS names on disk; text files with CR LF; no host paths.
FileRules dos_rules(const DosMachineKind &kind)
{
    return FileRules{.on_disk = dos_path,
                     .text_with_crlf = true,
                     .host_checks = false,
                     .attributes = kind.keeps_attributes,
                     .display_program = DISPLOG_DOS};
}

}  // namespace

std::vector<size_t> chosen_scenarios(const DosMachineKind &kind)
{
    std::vector<size_t> chosen;
    for (size_t i = 0; i < all_scenarios().size(); ++i)
        if (kind.chosen(all_scenarios()[i]))
            chosen.push_back(i);
    return chosen;
}

// The constructor returns only after every session has ended, so find() hands out results that no
// longer change.
DosScenarioRuns::DosScenarioRuns(DosMachineKind kind) : kind_(std::move(kind)) { run_all(); }

// Null when the scenario was not chosen, or when a stub failed its check and nothing was placed.
const PlacedScenario *DosScenarioRuns::find(size_t scenario) const
{
    for (const PlacedScenario &p : placed_)
        if (p.scenario == scenario)
            return &p;
    return nullptr;
}

void DosScenarioRuns::run_all()
{
    std::string full_stub = read_text_file(KOVSFXV_DOS);
    std::string compact_stub = read_text_file(KOVSFX_DOS);
    // Both stubs must start with "MZ", the mark of a DOS executable, before any folder is touched.
    // Otherwise setup_error_ is set and placed_ stays empty.
    for (const auto &[stub, path] : {std::pair{&full_stub, KOVSFXV_DOS}, std::pair{&compact_stub, KOVSFX_DOS}})
        if (stub->size() < 2 || stub->compare(0, 2, "MZ") != 0) {
            setup_error_ = std::string("no DOS stub at ") + path;
            return;
        }
    std::vector<size_t> chosen = chosen_scenarios(kind_);
    // hardware_concurrency may return 0 and the choice may be empty, so at least 1 is kept for the
    // n % sessions below. With a limit of 4, 8 threads and 10 scenarios there are 4 sessions.
    size_t sessions = std::max<size_t>(
        1, std::min<size_t>({kind_.most_sessions, std::thread::hardware_concurrency(), chosen.size()}));

    fs::path base = fs::path(E2E_WORK_DIR) / kind_.work_folder;
    std::error_code ignored;
    // A DONE or level file left by an earlier run would otherwise be read as a result of this one.
    fs::remove_all(base, ignored);
    std::vector<std::vector<size_t>> batches(sessions);  // indices into placed_
    for (size_t n = 0; n < chosen.size(); ++n) {
        // Scenarios are dealt out in turn: with 4 sessions, session 0 gets n = 0, 4 and 8. Folders
        // are numbered by n, not by the scenario's index.
        size_t session = n % sessions;
        PlacedScenario p;
        p.scenario = chosen[n];
        std::string folder = "S" + std::to_string(n);
        // A scenario on a diskette lies below the folder the session makes its diskette.
        bool diskette = all_scenarios()[p.scenario].on_diskette;
        p.sandbox = base / ("B" + std::to_string(session)) / (diskette ? diskette_folder : "") / folder;
        // The same form serves both drives, since the diskette folder is the root of its drive:
        // B1/FLOPPY/S5/RUN on the host is \S5\RUN on the diskette.
        p.dos_folder = "\\" + folder + "\\RUN";
        p.drive = diskette ? kind_.diskette_drive : 'C';
        const Scenario &s = all_scenarios()[p.scenario];
        prepare_work_folder(s, p.sandbox / "RUN", s.program == Program::compact ? compact_stub : full_stub,
                            dos_rules(kind_));
        // The size before the push is the index the new entry is about to get.
        batches[session].push_back(placed_.size());
        placed_.push_back(std::move(p));
    }

    // The threads need no lock: placed_ has stopped growing, and each session writes only the
    // entries listed in its own batch.
    std::vector<std::future<void>> running;
    for (size_t session = 0; session < sessions; ++session)
        running.push_back(std::async(std::launch::async, [this, session, &base, &batches] {
            std::vector<DosJob> jobs;
            for (size_t index : batches[session]) {
                const Scenario &s = all_scenarios()[placed_[index].scenario];
                jobs.push_back({placed_[index].dos_folder, "SFX.EXE", s.args, with_crlf(s.input), placed_[index].drive});
                jobs.back().input_from_nul = s.input_from_nul;
            }
            std::string error;
            fs::path root = fs::canonical(base / ("B" + std::to_string(session)));
            // The time limit grows with the batch: 20 jobs get 60 + 5 * 20 = 160 seconds.
            std::vector<DosResult> results = kind_.run(root.string(), jobs, 60 + 5 * int(jobs.size()), error);
            // Results are matched by position, so the runner must return one per job, in order,
            // even when it fails. A session's error is copied to all its scenarios.
            for (size_t j = 0; j < jobs.size(); ++j) {
                placed_[batches[session][j]].result = results[j];
                placed_[batches[session][j]].session_error = error;
            }
        }));
    // get() waits for the session and rethrows an exception from its thread.
    for (auto &r : running)
        r.get();
}

void check_dos_scenario(const DosScenarioRuns &runs, size_t scenario)
{
    ASSERT_EQ(runs.setup_error(), "");
    const Scenario &s = all_scenarios()[scenario];
    const PlacedScenario *placed = runs.find(scenario);
    ASSERT_NE(placed, nullptr);
    const DosResult &run = placed->result;
    // A failed ASSERT leaves the function, so output, exit code and files are judged only for a
    // job that ran to its end.
    ASSERT_TRUE(run.finished) << (placed->session_error.empty() ? "the scenario did not finish" : placed->session_error)
                              << "\noutput so far:\n" << run.output;
    // A session can fail after this job finished, for example in a later one. That is reported
    // here, yet the job's own results are still compared.
    EXPECT_EQ(placed->session_error, "") << "the session failed";
    fs::path work = placed->sandbox / "RUN";
    std::string dos_work = std::string(1, placed->drive) + ":" + placed->dos_folder + "\\";
    std::string expected = with_crlf(replace_all(replace_all(s.output, "@SFX@", dos_work + "SFX.EXE"), "@DIR@", dos_work));
    EXPECT_EQ(run.output, expected);
    // The batch file cannot tell codes above 16 apart, so an expected 255 is compared as 16.
    EXPECT_EQ(run.exit_code, std::min(s.exit_code, dos_exit_code_limit));

    FileRules rules = dos_rules(runs.kind());
    rules.shown_sfx = dos_work + "SFX.EXE";
    rules.shown_dir = dos_work;
    check_scenario_files(s, placed->sandbox, work, rules);
}

}  // namespace e2e
