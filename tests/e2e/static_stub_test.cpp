// static_stub_test.cpp -- the Linux self-extractors as shipped: static programs that
// need no interpreter and no shared library, and that extract an archive in an empty
// root, a folder holding nothing but the self-extractor and /proc.
//
// The run in the empty root happens in a child that takes a mount namespace of its
// own before it mounts /proc there, so that the mount ends with the child whatever
// becomes of the test. It needs root; without it (or without namespaces and chroot)
// the case is skipped.
#include <elf.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "compressor.h"
#include "expected_text.h"
#include "fixtures.h"
#include "host_run.h"
#include "scenario.h"

namespace fs = std::filesystem;
using namespace e2e;
using kov::Bytes;
using kov::stored_member;
using kov::to_bytes;

namespace {

struct Stub {
    const char *name;
    const char *path;
};
const Stub stubs[] = {{"kovsfxv", KOVSFXV_HOST}, {"kovsfx", KOVSFX_HOST}};

std::string stub_name(const testing::TestParamInfo<Stub> &info) { return info.param.name; }
void PrintTo(const Stub &stub, std::ostream *out) { *out << stub.path; }

// ---- no interpreter, no libraries ----

class StaticStub : public testing::TestWithParam<Stub> {};

TEST_P(StaticStub, NeedsNoInterpreterAndNoLibrary)
{
    std::string image = read_text_file(GetParam().path);
    ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
    ASSERT_EQ(header.e_machine, EM_X86_64);
    ASSERT_LE(header.e_phoff + uint64_t(header.e_phnum) * sizeof(Elf64_Phdr), image.size());
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        EXPECT_NE(segment.p_type, PT_INTERP) << "program header " << i << " names an interpreter";
        if (segment.p_type != PT_DYNAMIC)
            continue;
        ASSERT_LE(segment.p_offset + segment.p_filesz, image.size());
        for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= segment.p_filesz; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, image.data() + segment.p_offset + at, sizeof entry);
            EXPECT_NE(entry.d_tag, DT_NEEDED) << "the program needs a shared library";
            if (entry.d_tag == DT_NULL)
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, StaticStub, testing::ValuesIn(stubs), stub_name);

// ---- a run in an empty root ----

const Bytes readme = to_bytes("Hello, world\n");
const Bytes notes = to_bytes("notes\n");

// Text that the encoder packs to less than half: the decoder runs too.
Bytes repeated_text()
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "Line " + std::to_string(i % 7) + " of the packed member.\n";
    return to_bytes(text);
}

Bytes root_archive()
{
    return archive_of({directory_member("DOCS"), stored_member("DOCS\\NOTES.TXT", notes),
                       stored_member("README.TXT", readme), kov::compressed_member("PACKED.TXT", repeated_text(), 1)});
}

// Where a child stopped before the program ran. Only the steps before exec depend on
// the machine; an exec that fails is the program's fault (a dynamic one finds no
// interpreter in the empty root).
enum class Step : int { new_namespace, private_mounts, mount_proc, enter_root, exec };
const char *const step_names[] = {"unshare(CLONE_NEWNS)", "making the mounts private", "mount -t proc", "chroot",
                                  "exec"};
struct SetupReport {
    Step step;
    int error;
};

struct RootRun {
    std::optional<SetupReport> stopped;
    RunResult result;
};

// Runs /SFX.EXE with args inside root (cwd "/", empty environment, no terminal);
// its standard streams go to files in streams, a folder outside root.
RootRun run_in_root(const fs::path &root, const fs::path &streams, const std::vector<std::string> &args)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    int in = open((streams / "in").c_str(), O_RDONLY | O_CREAT | O_TRUNC, 0644);
    int out = open((streams / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string proc = (root / "proc").string();
    std::vector<char *> argv{const_cast<char *>("/SFX.EXE")};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    char *no_environment[] = {nullptr};

    pid_t child = fork();
    if (child == 0) {
        auto stop = [&](Step step) {
            SetupReport r{step, errno};
            ssize_t ignored = write(report[1], &r, sizeof r);
            (void)ignored;
            _exit(127);
        };
        if (unshare(CLONE_NEWNS) != 0)
            stop(Step::new_namespace);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            stop(Step::private_mounts);
        if (mount("proc", proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            stop(Step::mount_proc);
        if (chroot(root.c_str()) != 0 || chdir("/") != 0)
            stop(Step::enter_root);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setsid();
        execve(argv[0], argv.data(), no_environment);
        stop(Step::exec);
    }
    close(report[1]);
    close(in);
    close(out);
    close(err);

    RootRun run;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    SetupReport r;
    if (read(report[0], &r, sizeof r) == sizeof r)
        run.stopped = r;
    close(report[0]);
    if (!run.result.timed_out && WIFEXITED(status))
        run.result.exit_code = WEXITSTATUS(status);
    run.result.output = read_text_file((streams / "out").string());
    run.result.error_output = read_text_file((streams / "err").string());
    return run;
}

// True when nothing is mounted on folder/proc (it lies on folder's file system).
bool proc_unmounted(const fs::path &folder)
{
    struct stat folder_info, proc_info;
    if (stat((folder / "proc").c_str(), &proc_info) != 0)
        return true;
    return stat(folder.c_str(), &folder_info) == 0 && folder_info.st_dev == proc_info.st_dev;
}

// The folders of one empty-root case, below E2E_WORK_DIR/empty_root/NAME: root/,
// made anew with nothing but proc/ in it, and streams/ beside it for the run's
// output.
struct RootFolders {
    fs::path work, root, streams;
};

void make_empty_root(const std::string &name, RootFolders &folders)
{
    folders.work = fs::path(E2E_WORK_DIR) / "empty_root" / name;
    folders.root = folders.work / "root";
    folders.streams = folders.work / "streams";
    // /proc is mounted in the child's namespace only, so this folder never shows it;
    // the check keeps the clearing from ever walking into a mounted /proc.
    ASSERT_TRUE(proc_unmounted(folders.root));
    fs::remove_all(folders.work);
    fs::create_directories(folders.root / "proc");
    fs::create_directories(folders.streams);
}

// Everything below root, '/' separated, folders with a final '/'.
std::set<std::string> tree_of(const fs::path &root)
{
    std::set<std::string> entries;
    for (auto &entry : fs::recursive_directory_iterator(root))
        entries.insert(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
    return entries;
}

time_t utc_seconds(uint32_t dos_stamp)
{
    struct tm t = {};
    t.tm_year = int(dos_stamp >> 25) + 80;
    t.tm_mon = int((dos_stamp >> 21) & 0x0F) - 1;
    t.tm_mday = int((dos_stamp >> 16) & 0x1F);
    t.tm_hour = int((dos_stamp >> 11) & 0x1F);
    t.tm_min = int((dos_stamp >> 5) & 0x3F);
    t.tm_sec = int(dos_stamp & 0x1F) * 2;
    return timegm(&t);
}

struct RootCase {
    const char *name;
    const char *stub;
    std::string output;  // with @SFX@ for the program's path
};

std::string full_output()
{
    return standard_processing() + extracting("DOCS") + progress_start() + ok() + extracting("DOCS\\NOTES.TXT") +
           stored_progress() + ok() + extracting("README.TXT") + stored_progress() + ok() + extracting("PACKED.TXT") +
           stored_progress() + ok() + "    4 file(s)\n";
}

std::string compact_output()
{
    // A stored member reports 0, then 100 after its one chunk and again at its end;
    // a packed one reports 0, then 100 at its end.
    std::string stored = progress_percent(0) + progress_percent(100) + progress_percent(100);
    auto member = [](const std::string &name) { return "Extracting " + name + ", "; };
    const std::string ok_line = "OK   \n";
    return compact_processing(standard_stamp) + member("DOCS") + ok_line + member("DOCS\\NOTES.TXT") + stored +
           ok_line + member("README.TXT") + stored + ok_line + member("PACKED.TXT") + progress_percent(0) +
           progress_percent(100) + ok_line + "     4 file(s)\n";
}

std::string root_case_name(const testing::TestParamInfo<RootCase> &info) { return info.param.name; }
void PrintTo(const RootCase &c, std::ostream *out) { *out << c.stub; }

class EmptyRoot : public testing::TestWithParam<RootCase> {};

TEST_P(EmptyRoot, ExtractsWithNothingElseInTheRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a chroot needs root";
    const RootCase &c = GetParam();
    RootFolders folders;
    ASSERT_NO_FATAL_FAILURE(make_empty_root(c.name, folders));
    const fs::path &root = folders.root;

    std::string stub = read_text_file(c.stub);
    ASSERT_FALSE(stub.empty()) << "no stub at " << c.stub;
    Bytes archive = root_archive();
    std::string sfx = (root / "SFX.EXE").string();
    write_binary_file(sfx, stub + std::string(archive.begin(), archive.end()));
    chmod(sfx.c_str(), 0755);
    ASSERT_EQ(tree_of(root), (std::set<std::string>{"SFX.EXE", "proc/"}));

    RootRun run = run_in_root(root, folders.streams, {"-y"});
    if (run.stopped && run.stopped->step != Step::exec)
        GTEST_SKIP() << step_names[int(run.stopped->step)] << " is not available here: "
                     << std::strerror(run.stopped->error);
    ASSERT_FALSE(run.stopped) << "the program cannot start in the empty root: " << std::strerror(run.stopped->error);

    EXPECT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.output, replace_all(c.output, "@SFX@", "/SFX.EXE"));
    EXPECT_EQ(run.result.error_output, "");
    EXPECT_TRUE(proc_unmounted(root));
    EXPECT_EQ(tree_of(root), (std::set<std::string>{"SFX.EXE", "proc/", "DOCS/", "DOCS/NOTES.TXT", "README.TXT",
                                                    "PACKED.TXT"}));
    EXPECT_EQ(read_text_file((root / "DOCS" / "NOTES.TXT").string()), std::string(notes.begin(), notes.end()));
    EXPECT_EQ(read_text_file((root / "README.TXT").string()), std::string(readme.begin(), readme.end()));
    Bytes packed = repeated_text();
    EXPECT_EQ(read_text_file((root / "PACKED.TXT").string()), std::string(packed.begin(), packed.end()));
    // No zone is known in the empty root: the stamps are taken as UTC.
    struct stat info;
    ASSERT_EQ(stat((root / "README.TXT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, utc_seconds(standard_stamp));
}

INSTANTIATE_TEST_SUITE_P(Shipped, EmptyRoot,
                         testing::Values(RootCase{"kovsfxv", KOVSFXV_HOST, full_output()},
                                         RootCase{"kovsfx", KOVSFX_HOST, compact_output()}),
                         root_case_name);

}  // namespace

namespace {

// An installer as a user ships one: packed from a folder by kovpack with its modes,
// relative links and a command, installed with --target in the empty root. The
// command is a static program of the folder (an empty root has no shell).
TEST(EmptyRootInstaller, KeepsModesAndLinksAndRunsItsCommand)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a chroot needs root";
    RootFolders folders;
    ASSERT_NO_FATAL_FAILURE(make_empty_root("installer", folders));
    const fs::path &root = folders.root;
    fs::path app = folders.work / "app";
    fs::create_directories(app / "bin");
    fs::create_directories(app / "share");
    fs::copy_file(KOVSFX_HOST, app / "bin" / "tool");
    chmod((app / "bin" / "tool").c_str(), 0755);
    write_binary_file((app / "share" / "setup.sh").string(), "#!/bin/sh\n");
    chmod((app / "share" / "setup.sh").c_str(), 0750);
    write_binary_file((app / "share" / "fixed.txt").string(), "fixed\n");
    chmod((app / "share" / "fixed.txt").c_str(), 0444);
    fs::create_symlink("../bin/tool", app / "share" / "tool");
    fs::create_directory_symlink("share", app / "doc");

    RunResult packed = run_program(KOVPACK, {"create", "-q", "--sfx", "linux", "--run", "./bin/tool --version",
                                             (root / "SFX.EXE").string(), "app/."},
                                   folders.work.string(), "");
    ASSERT_EQ(packed.exit_code, 0) << packed.error_output;

    RootRun run = run_in_root(root, folders.streams, {"-y", "--target", "/opt/app"});
    if (run.stopped && run.stopped->step != Step::exec)
        GTEST_SKIP() << step_names[int(run.stopped->step)] << " is not available here: "
                     << std::strerror(run.stopped->error);
    ASSERT_FALSE(run.stopped) << std::strerror(run.stopped->error);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
    const std::string ending = "Running ./bin/tool --version\nKOVSFX 2.50a\n";
    ASSERT_GE(run.result.output.size(), ending.size()) << run.result.output;
    EXPECT_EQ(run.result.output.substr(run.result.output.size() - ending.size()), ending) << run.result.output;
    EXPECT_NE(run.result.output.find("Linking doc"), std::string::npos) << run.result.output;

    fs::path installed = root / "opt" / "app";
    mode_t mask = umask(0);
    umask(mask);
    auto mode_of = [](const fs::path &path) {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0xFFFFu;
    };
    EXPECT_EQ(mode_of(installed / "bin" / "tool"), 0755u & ~mask);
    EXPECT_EQ(mode_of(installed / "share" / "setup.sh"), 0750u & ~mask);
    EXPECT_EQ(mode_of(installed / "share" / "fixed.txt"), 0444u & ~mask);
    EXPECT_EQ(fs::read_symlink(installed / "share" / "tool"), "../bin/tool");
    EXPECT_EQ(fs::read_symlink(installed / "doc"), "share");
    EXPECT_TRUE(proc_unmounted(root));
}

}  // namespace
