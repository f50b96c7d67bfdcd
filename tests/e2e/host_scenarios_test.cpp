// host_scenarios_test.cpp -- every scenario against the Linux self-extractor.
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "host_run.h"
#include "scenario.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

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

uint32_t stamp_of_file(const std::string &path)
{
    struct stat info;
    stat(path.c_str(), &info);
    struct tm local;
    localtime_r(&info.st_mtime, &local);
    return kov::dos_stamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

std::string as_string(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

class HostScenario : public testing::TestWithParam<size_t> {};

TEST_P(HostScenario, Runs)
{
    const Scenario &s = all_scenarios()[GetParam()];
    // The run happens in sandbox/run, so that a file escaping the work folder lands
    // in sandbox where it can be seen.
    fs::path sandbox = fs::path(E2E_WORK_DIR) / "host" / s.name;
    std::error_code ignored;
    fs::permissions(sandbox, fs::perms::all, fs::perm_options::add, ignored);
    for (auto &entry : fs::recursive_directory_iterator(sandbox, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(sandbox, ignored);
    fs::path work = sandbox / "run";
    fs::create_directories(work);
    work = fs::canonical(work);

    std::string sfx = (work / "SFX.EXE").string();
    std::string stub = read_text_file(KOVSFXV_HOST);
    ASSERT_FALSE(stub.empty()) << "no host stub at " << KOVSFXV_HOST;
    if (!s.no_stub) {
        stub.resize((stub.size() + stub_alignment - 1) / stub_alignment * stub_alignment, '\0');
        stub += as_string(s.archive);
    }
    write_binary_file(sfx, stub);
    chmod(sfx.c_str(), 0755);

    for (const SetupFile &f : s.setup) {
        fs::path path = work / f.path;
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
        if (f.read_only)
            chmod(path.c_str(), f.directory ? 0555 : 0444);
    }

    RunResult run = run_program(sfx, s.args, work.string(), s.input);
    ASSERT_FALSE(run.timed_out) << "output so far:\n" << run.output;
    std::string expected = replace_all(replace_all(s.output, "@SFX@", sfx), "@DIR@", work.string() + "/");
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.exit_code, s.exit_code);
    EXPECT_EQ(run.error_output, "");

    std::set<fs::path> allowed{work / "SFX.EXE"};
    for (const SetupFile &f : s.setup)
        allowed.insert(work / f.path);
    for (const ExpectedFile &f : s.files)
        if (!f.absent && f.path[0] != '/')
            allowed.insert(work / f.path);
    if (s.exact_tree) {
        std::vector<fs::path> outside;
        for (const auto &entry : fs::directory_iterator(sandbox))
            if (entry.path() != work)
                outside.push_back(entry.path());
        EXPECT_TRUE(outside.empty()) << "written beside the work folder: " << outside.front();
        for (const auto &entry : fs::recursive_directory_iterator(work)) {
            bool known = allowed.count(entry.path()) > 0;
            for (const fs::path &file : allowed)
                known = known || (entry.is_directory() && file.string().rfind(entry.path().string() + "/", 0) == 0);
            EXPECT_TRUE(known) << "unexpected file " << entry.path();
        }
    }

    for (const ExpectedFile &f : s.files) {
        fs::path path = f.path[0] == '/' ? fs::path(f.path) : work / f.path;
        if (f.absent) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << f.path << " should not exist";
            continue;
        }
        if (f.directory) {
            EXPECT_TRUE(fs::is_directory(path)) << f.path << " should be a folder";
            continue;
        }
        ASSERT_TRUE(fs::is_regular_file(path)) << f.path << " should exist";
        if (f.content)
            EXPECT_EQ(read_text_file(path.string()), as_string(*f.content)) << f.path;
        if (f.stamp)
            EXPECT_EQ(stamp_text(stamp_of_file(path.string())), stamp_text(*f.stamp)) << f.path;
        if (f.read_only) {
            struct stat info;
            stat(path.c_str(), &info);
            EXPECT_EQ((info.st_mode & S_IWUSR) == 0, *f.read_only) << f.path;
        }
    }
}

std::vector<size_t> host_scenarios()
{
    std::vector<size_t> chosen;
    for (size_t i = 0; i < all_scenarios().size(); ++i)
        if (all_scenarios()[i].target != Target::dos_only)
            chosen.push_back(i);
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Host, HostScenario, testing::ValuesIn(host_scenarios()),
                         [](const testing::TestParamInfo<size_t> &info) { return all_scenarios()[info.param].name; });

}  // namespace
