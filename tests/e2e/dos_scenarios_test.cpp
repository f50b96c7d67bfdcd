// dos_scenarios_test.cpp -- every scenario not marked host_only against the DOS
// self-extractor in DOSBox.
//
// All scenarios run first, in a few DOSBox sessions side by side (one folder per
// scenario on each session's drive C:); each scenario is then judged as its own test.
// What DOS changes: output and text files end lines with CR LF, names on disk are
// 8.3 and upper-case, @SFX@ and @DIR@ are DOS paths. Setup files get their stamps
// (DOSBox reads them from the host) but not their read-only bit (DOSBox running as
// root finds every file writable). Expected stamps and attributes, standard error
// and absolute paths are not checked: DOSBox fakes the first two, shows the third on
// its console and has no host paths.
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "host_run.h"
#include "scenario.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

std::string as_string(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// DOSBox reports the host's modification time as the DOS stamp (in local time).
time_t time_of_stamp(uint32_t stamp)
{
    struct tm local{};
    local.tm_year = int(stamp >> 25) + 80;
    local.tm_mon = int((stamp >> 21) & 0x0F) - 1;
    local.tm_mday = int((stamp >> 16) & 0x1F);
    local.tm_hour = int((stamp >> 11) & 0x1F);
    local.tm_min = int((stamp >> 5) & 0x3F);
    local.tm_sec = int(stamp & 0x1F) * 2;
    local.tm_isdst = -1;
    return mktime(&local);
}

std::string crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// One path component as DOS stores it: upper case, name cut to 8 and extension to 3.
std::string dos_component(const std::string &name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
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
        if (end > start)
            out /= dos_component(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

struct Placed {
    size_t scenario;   // index in all_scenarios()
    fs::path sandbox;  // host folder of the scenario; the run happens in its RUN folder
    std::string dos_folder;
    DosResult result;
    std::string session_error;
};

class DosRuns {
public:
    static DosRuns &instance()
    {
        static DosRuns runs;
        return runs;
    }
    const Placed *find(size_t scenario) const
    {
        for (const Placed &p : placed_)
            if (p.scenario == scenario)
                return &p;
        return nullptr;
    }
    const std::string &setup_error() const { return setup_error_; }

private:
    DosRuns() { run_all(); }

    void run_all()
    {
        std::string stub = read_text_file(KOVSFXV_DOS);
        if (stub.size() < 2 || stub.compare(0, 2, "MZ") != 0) {
            setup_error_ = std::string("no DOS stub at ") + KOVSFXV_DOS;
            return;
        }
        std::vector<size_t> chosen;
        for (size_t i = 0; i < all_scenarios().size(); ++i)
            if (all_scenarios()[i].target != Target::host_only)
                chosen.push_back(i);
        size_t sessions = std::max<size_t>(1, std::min<size_t>({8, std::thread::hardware_concurrency(), chosen.size()}));

        fs::path base = fs::path(E2E_WORK_DIR) / "dos";
        std::error_code ignored;
        fs::remove_all(base, ignored);
        std::vector<std::vector<size_t>> batches(sessions);  // indices into placed_
        for (size_t n = 0; n < chosen.size(); ++n) {
            size_t session = n % sessions;
            Placed p;
            p.scenario = chosen[n];
            std::string folder = "S" + std::to_string(n);
            p.sandbox = base / ("B" + std::to_string(session)) / folder;
            p.dos_folder = "\\" + folder + "\\RUN";
            prepare(all_scenarios()[p.scenario], p.sandbox / "RUN", stub);
            batches[session].push_back(placed_.size());
            placed_.push_back(std::move(p));
        }

        std::vector<std::future<void>> running;
        for (size_t session = 0; session < sessions; ++session)
            running.push_back(std::async(std::launch::async, [this, session, &base, &batches] {
                std::vector<DosJob> jobs;
                for (size_t index : batches[session]) {
                    const Scenario &s = all_scenarios()[placed_[index].scenario];
                    jobs.push_back({placed_[index].dos_folder, "SFX.EXE", s.args, crlf(s.input)});
                }
                std::string error;
                fs::path root = fs::canonical(base / ("B" + std::to_string(session)));
                std::vector<DosResult> results =
                    run_dosbox_session(root.string(), jobs, 60 + 5 * int(jobs.size()), error);
                for (size_t j = 0; j < jobs.size(); ++j) {
                    placed_[batches[session][j]].result = results[j];
                    placed_[batches[session][j]].session_error = error;
                }
            }));
        for (auto &r : running)
            r.get();
    }

    static void prepare(const Scenario &s, const fs::path &work, std::string stub)
    {
        fs::create_directories(work);
        if (!s.no_stub) {
            stub.resize((stub.size() + stub_alignment - 1) / stub_alignment * stub_alignment, '\0');
            stub += as_string(s.archive);
        }
        write_binary_file((work / "SFX.EXE").string(), stub);
        for (const SetupFile &f : s.setup) {
            fs::path path = work / dos_path(f.path);
            if (f.directory) {
                fs::create_directories(path);
            } else {
                fs::create_directories(path.parent_path());
                write_binary_file(path.string(), as_string(f.content));
            }
            if (f.stamp) {
                struct utimbuf times{time_of_stamp(*f.stamp), time_of_stamp(*f.stamp)};
                utime(path.c_str(), &times);
            }
        }
    }

    std::vector<Placed> placed_;
    std::string setup_error_;
};

class DosScenario : public testing::TestWithParam<size_t> {};

TEST_P(DosScenario, Runs)
{
    const DosRuns &runs = DosRuns::instance();
    ASSERT_EQ(runs.setup_error(), "");
    const Scenario &s = all_scenarios()[GetParam()];
    const Placed *placed = runs.find(GetParam());
    ASSERT_NE(placed, nullptr);
    const DosResult &run = placed->result;
    ASSERT_TRUE(run.finished) << (placed->session_error.empty() ? "the scenario did not finish"
                                                                 : placed->session_error)
                              << "\noutput so far:\n" << run.output;
    fs::path work = placed->sandbox / "RUN";
    std::string dos_work = "C:" + placed->dos_folder + "\\";
    std::string expected = crlf(replace_all(replace_all(s.output, "@SFX@", dos_work + "SFX.EXE"), "@DIR@", dos_work));
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.exit_code, std::min(s.exit_code, dos_exit_code_limit));

    if (s.exact_tree) {
        std::set<fs::path> allowed{work / "SFX.EXE"};
        for (const SetupFile &f : s.setup)
            allowed.insert(work / dos_path(f.path));
        for (const ExpectedFile &f : s.files)
            if (!f.absent && f.path[0] != '/')
                allowed.insert(work / dos_path(f.path));
        for (const auto &entry : fs::directory_iterator(placed->sandbox))
            EXPECT_EQ(entry.path(), work) << "written beside the work folder: " << entry.path();
        for (const auto &entry : fs::recursive_directory_iterator(work)) {
            bool known = allowed.count(entry.path()) > 0;
            for (const fs::path &file : allowed)
                known = known || (entry.is_directory() && file.string().rfind(entry.path().string() + "/", 0) == 0);
            EXPECT_TRUE(known) << "unexpected file " << entry.path();
        }
    }

    for (const ExpectedFile &f : s.files) {
        if (f.path[0] == '/')
            continue;
        fs::path path = work / dos_path(f.path);
        if (f.absent) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << f.path << " should not exist";
            continue;
        }
        if (f.directory) {
            EXPECT_TRUE(fs::is_directory(path)) << f.path << " should be a folder";
            continue;
        }
        ASSERT_TRUE(fs::is_regular_file(path)) << f.path << " should exist as " << path;
        if (f.content) {
            std::string content = as_string(*f.content);
            EXPECT_EQ(read_text_file(path.string()), f.text ? crlf(content) : content) << f.path;
        }
    }
}

std::vector<size_t> dos_scenarios()
{
    std::vector<size_t> chosen;
    for (size_t i = 0; i < all_scenarios().size(); ++i)
        if (all_scenarios()[i].target != Target::host_only)
            chosen.push_back(i);
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Dos, DosScenario, testing::ValuesIn(dos_scenarios()),
                         [](const testing::TestParamInfo<size_t> &info) { return all_scenarios()[info.param].name; });

}  // namespace
