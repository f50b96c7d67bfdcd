// host_break_test.cpp -- Ctrl-Break (SIGINT) in the middle of a large extraction on
// the host: "\nBreak signaled!\n", exit code 11, and the partly written member
// removed unless recover mode (-r) keeps it.
//
// The program's standard output is a pipe of one page that the test does not read
// until it has sent the signal, so the program cannot get far ahead of it; the pipe
// is then drained until the program ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "compressor.h"
#include "fixtures.h"
#include "host_run.h"
#include "scenario.h"
#include "scenario_files.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr size_t member_size = 32u << 20;  // far more than the reports that fill the pipe stand for
const std::string break_message = "\nBreak signaled!\n";

struct BreakRun {
    std::string output;
    int exit_code = -1;
    bool member_present = false;
    uintmax_t member_size = 0;
    std::string problem;  // what kept the run from being interrupted as planned
};

BreakRun interrupt_extraction(const std::string &name, const std::vector<std::string> &args,
                              const char *program = KOVSFXV_HOST)
{
    BreakRun run;
    fs::path work = fs::path(E2E_WORK_DIR) / "host-break" / name;
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work);
    std::string stub = read_text_file(program);
    Scenario s{.name = name,
               .archive = archive_of({kov::compressed_member("BIG.DAT", kov::Bytes(member_size, 'k'), 3)})};
    prepare_work_folder(s, work, stub, FileRules{.on_disk = [](const std::string &p) { return fs::path(p); }});
    fs::path member = work / "BIG.DAT";

    int out[2];
    if (pipe(out) != 0) {
        run.problem = "no pipe";
        return run;
    }
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    std::string sfx = (work / "SFX.EXE").string();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(work.c_str()) != 0)
            _exit(126);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setsid();
        std::vector<char *> argv{const_cast<char *>(sfx.c_str())};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(sfx.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);

    // Standard output is buffered 1 KB at a time: the first 1 KB comes from the
    // member's progress reports, and from then on the program can get at most a few
    // KB of reports (a few MB of the member) ahead of what the test reads.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        int waiting = 0;
        ioctl(out[0], FIONREAD, &waiting);
        if (waiting >= 1024 && fs::exists(member))
            break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            run.problem = "the program ended before the test interrupted it";
            child = -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            run.problem = "no progress report came";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (child > 0)
        kill(child, SIGINT);

    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, size_t(got));
    close(out[0]);
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.member_present = fs::exists(member);
    if (run.member_present)
        run.member_size = fs::file_size(member);
    return run;
}

void expect_interrupted_while_extracting(const BreakRun &run)
{
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.exit_code, 11);
    EXPECT_NE(run.output.find("Extracting BIG.DAT"), std::string::npos);
    ASSERT_GE(run.output.size(), break_message.size());
    EXPECT_EQ(run.output.substr(run.output.size() - break_message.size()), break_message);
    EXPECT_EQ(run.output.find("OK        \n"), std::string::npos);
    EXPECT_EQ(run.output.find("file(s)"), std::string::npos);
}

TEST(HostBreak, DuringExtractionRemovesThePartialMember)
{
    BreakRun run = interrupt_extraction("partial_removed", {"-y"});
    expect_interrupted_while_extracting(run);
    EXPECT_FALSE(run.member_present);
}

// The compact program ends with exit code 1, and leaves no partial file either.
TEST(HostBreak, CompactRemovesThePartialMember)
{
    BreakRun run = interrupt_extraction("compact_partial_removed", {"-y"}, KOVSFX_HOST);
    ASSERT_EQ(run.problem, "");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("Extracting BIG.DAT, "), std::string::npos);
    ASSERT_GE(run.output.size(), break_message.size());
    EXPECT_EQ(run.output.substr(run.output.size() - break_message.size()), break_message);
    EXPECT_EQ(run.output.find("OK   \n"), std::string::npos);
    EXPECT_FALSE(run.member_present);
}

TEST(HostBreak, RecoverModeKeepsThePartialMember)
{
    BreakRun run = interrupt_extraction("partial_kept", {"-y", "-r"});
    expect_interrupted_while_extracting(run);
    EXPECT_TRUE(run.member_present);
    EXPECT_GT(run.member_size, 0u);
    EXPECT_LT(run.member_size, member_size);
}

}  // namespace
