// hostile_folder_test.cpp -- the Linux self-extractor in a target folder that was
// prepared against it (links to files, folders and devices, hard links, FIFOs,
// sockets, device nodes), and under signals and a file-size limit.
//
// Each run happens in sandbox/run beside sandbox/outside; a snapshot of outside
// taken before the run must equal the one taken after it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "fixtures.h"
#include "host_run.h"
#include "unix_records.h"

namespace fs = std::filesystem;
using namespace e2e;
using kov::Bytes;
using kov::MemberSpec;
using kov::stored_member;
using kov::to_bytes;

namespace {

// Extracts archives over links, special files and device names, and checks that nothing beyond the
// target folder changes; then cuts long extractions short and checks how they end. A HostileCase
// prepares an obstacle in run/, the program runs over it with -y or with typed answers, and the
// test compares two snapshots before looking at the obstacle itself. The Signals tests fork the
// program on a generated member of zeros and send a signal, close its output or limit its file
// size. Both start from a fresh Sandbox, which must exist before prepare runs.
const Bytes member_bytes = to_bytes("from the archive\n");
const std::string victim_text = "outside, must stay\n";

// Everything below a folder as it stands, links not followed.
std::map<std::string, std::string> snapshot(const fs::path &folder)
{
    std::map<std::string, std::string> entries;
    for (auto &entry : fs::recursive_directory_iterator(folder)) {
        struct stat info;
        if (lstat(entry.path().c_str(), &info) != 0)
            continue;
        // Mode, size and modification time to the nanosecond reveal a chmod or a rewrite with
        // equal contents. The link count is left out on purpose: replacing run/hard by a new file
        // lowers the victim's count from 2 to 1, and that is the wanted result.
        std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                            std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        // Only regular files are opened, because reading a FIFO with no writer would block.
        if (S_ISREG(info.st_mode))
            state += " " + read_text_file(entry.path().string());
        if (S_ISLNK(info.st_mode))
            state += " -> " + fs::read_symlink(entry.path()).string();
        entries[fs::relative(entry.path(), folder).string()] = state;
    }
    return entries;
}

struct Sandbox {
    fs::path root, run, outside;
    explicit Sandbox(const std::string &name)
    {
        root = fs::path(E2E_WORK_DIR) / "hostile" / name;
        std::error_code ignored;
        fs::permissions(root / "outside" / "od", fs::perms::all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
        run = root / "run";
        outside = root / "outside";
        fs::create_directories(run);
        fs::create_directories(outside / "od");
        write_binary_file((outside / "victim").string(), victim_text);
        write_binary_file((outside / "od" / "kept").string(), "kept\n");
    }
    std::string sfx(const Bytes &archive, const char *program = KOVSFXV_HOST) const
    {
        std::string stub = read_text_file(program);
        std::string path = (run / "SFX.EXE").string();
        write_binary_file(path, stub + std::string(archive.begin(), archive.end()));
        chmod(path.c_str(), 0755);
        return path;
    }
};

MemberSpec directory(const std::string &name, uint16_t attributes)
{
    MemberSpec m = directory_member(name);
    m.file_attributes = attributes;
    return m;
}

// Gives the member a CRC that does not belong to its data, so that extraction fails at the check
// and not at opening the file.
MemberSpec with_crc(MemberSpec m, uint32_t crc)
{
    m.file_crc = crc;
    return m;
}

// The attribute gives the program a reason to change permissions. Done through a symbolic or hard
// link, that would alter the victim's st_mode, which the snapshot records.
MemberSpec read_only(MemberSpec m)
{
    m.file_attributes = 0x21;
    return m;
}

// A symbolic link as the archive carries it for the Linux stubs.
MemberSpec archive_link(const std::string &name, const std::string &target)
{
    MemberSpec m = stored_member(name, {});
    m.extended_headers = {kov_records::extended_header({kov_records::link_record(target)})};
    return m;
}

// bind() creates the socket's entry in the file system, and the entry stays after close(). The
// path has to fit sun_path, 108 bytes on Linux, including its final zero.
void make_socket(const fs::path &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << path;
    close(fd);
}

// The state expected of the checked name: a separate regular file with the member's bytes, an
// entry that is gone or untouched, or a symbolic link still in place.
enum class After { member_file, refused, link_kept };

struct HostileCase {
    std::string name;
    std::function<void(const Sandbox &)> prepare;  // what stands in run/ before the run
    std::vector<MemberSpec> members;
    std::string checked;  // the name in run/ whose state is checked afterwards
    After after;
    std::string printed;  // a line the run must print
    bool needs_root = false;
    std::vector<std::string> args;  // after -y
    kov::MainHeaderSpec main;
};

std::vector<HostileCase> hostile_cases()
{
    auto link = [](std::string target, std::string name) {
        return [=](const Sandbox &s) { fs::create_symlink(target, s.run / name); };
    };
    const std::string refused_line = "Can't open ";
    auto fifo = [](std::string name) {
        return [=](const Sandbox &s) { ASSERT_EQ(mkfifo((s.run / name).c_str(), 0666), 0); };
    };
    // Files the program only reads: a FIFO at the name is refused, never waited on.
    kov::MainHeaderSpec volume_set;
    volume_set.flags = 0x04;  // another volume follows
    kov::MainHeaderSpec external_scheme;
    external_scheme.host_data = 2;  // encryption version 2: the module
    MemberSpec garbled = stored_member("secret", member_bytes);
    garbled.flags = 0x01;
    return {
        {"fifo_at_the_next_volume", fifo("SFX.E01"), {stored_member("first", member_bytes)}, "SFX.E01",
         After::refused, "SFX.E01", false, {}, volume_set},
        {"fifo_as_the_list_file", fifo("names"), {stored_member("first", member_bytes)}, "names", After::refused,
         refused_line + "names", false, {"!names"}},
        {"fifo_as_the_module", fifo("module"), {garbled}, "module", After::refused, refused_line, false,
         {"-gsecret", "-omodule"}, external_scheme},
        {"link_to_a_file", link("../outside/victim", "file"), {read_only(stored_member("file", member_bytes))}, "file",
         After::member_file, "Extracting file"},
        {"link_to_a_file_with_a_bad_crc", link("../outside/victim", "file"),
         {with_crc(stored_member("file", member_bytes), 0x12345678)}, "file", After::refused, "CRC error!"},
        {"link_to_a_folder", link("../outside/od", "dir"), {stored_member("dir\\new", member_bytes)}, "dir",
         After::link_kept, refused_line + "dir\\new"},
        {"link_to_a_folder_deeper_down",
         [](const Sandbox &s) {
             fs::create_directories(s.run / "sub");
             fs::create_symlink("../../outside/od", s.run / "sub" / "link");
         },
         {stored_member("sub\\link\\new", member_bytes)}, "sub/link", After::link_kept, refused_line + "sub\\link\\new"},
        // The link reads as an existing name; its folder's attributes are never set.
        {"link_to_a_folder_as_a_directory_member", link("../outside/od", "dir"), {directory("dir", 0x11)}, "dir",
         After::link_kept, "Extracting dir"},
        {"link_to_a_device", link("/dev/null", "dev"), {stored_member("dev", member_bytes)}, "dev", After::member_file,
         "Extracting dev"},
        {"dangling_link", link("../outside/new_file", "file"), {stored_member("file", member_bytes)}, "file",
         After::member_file, "Extracting file"},
        {"hard_link_to_a_file",
         [](const Sandbox &s) { fs::create_hard_link(s.outside / "victim", s.run / "hard"); },
         {read_only(stored_member("hard", member_bytes))}, "hard", After::member_file, "Extracting hard"},
        {"fifo", [](const Sandbox &s) { ASSERT_EQ(mkfifo((s.run / "pipe").c_str(), 0666), 0); },
         {stored_member("pipe", member_bytes)}, "pipe", After::refused, refused_line + "pipe"},
        {"socket", [](const Sandbox &s) { make_socket(s.run / "sock"); }, {stored_member("sock", member_bytes)}, "sock",
         After::refused, refused_line + "sock"},
        {"device_node",
         [](const Sandbox &s) { ASSERT_EQ(mknod((s.run / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         {stored_member("null", member_bytes)}, "null", After::refused, refused_line + "null", true},
        // The archive's links: one replaces a link found at its name (never writing
        // through it); one below a found link to a folder is not made.
        {"archive_link_over_a_found_link", link("../outside/victim", "cur"), {archive_link("cur", "v1")}, "cur",
         After::link_kept, "Linking cur"},
        {"archive_link_below_a_found_link", link("../outside/od", "dir"), {archive_link("dir\\x", "y")}, "dir",
         After::link_kept, "Can't make link dir\\x"},
        // The target folder the user names is followed through its links: folders
        // missing below a linked one are made where it leads.
        {"target_below_a_linked_folder",
         [](const Sandbox &s) {
             fs::create_directories(s.run / "real");
             fs::create_directory_symlink("real", s.run / "linked");
         },
         {stored_member("file", member_bytes)}, "real/new/app/file", After::member_file, "Extracting file", false,
         {"--target", "linked/new/app"}},
        {"device_names", [](const Sandbox &) {},
         {stored_member("aux.c", member_bytes), stored_member("sub\\nul.txt", member_bytes),
          stored_member("prn", member_bytes)},
         "aux.c", After::member_file, "Extracting prn"},
    };
}

std::string answers_yes()
{
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "y\n";
    return lines;
}

// The parameter pairs a row of hostile_cases() with whether -y is passed.
class HostileFolder : public testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(HostileFolder, NothingOutsideChanges)
{
    auto [index, assume_yes] = GetParam();
    HostileCase c = hostile_cases()[index];
    if (c.needs_root && geteuid() != 0)
        GTEST_SKIP() << "device nodes need root";
    Sandbox s(c.name + (assume_yes ? "_y" : ""));
    c.prepare(s);
    struct stat before_checked;
    lstat((s.run / c.checked).c_str(), &before_checked);
    auto before = snapshot(s.outside);
    struct stat null_before;
    stat("/dev/null", &null_before);

    std::string sfx = s.sfx(archive_of(c.members, c.main));
    // Without -y every question is answered yes.
    std::vector<std::string> args;
    if (assume_yes)
        args.push_back("-y");
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run = run_program(sfx, args, s.run.string(), answers_yes(), 20);
    ASSERT_FALSE(run.timed_out) << run.output;
    EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
    EXPECT_EQ(run.error_output, "");
    EXPECT_EQ(snapshot(s.outside), before) << run.output;
    struct stat null_after;
    ASSERT_EQ(stat("/dev/null", &null_after), 0);
    EXPECT_TRUE(S_ISCHR(null_after.st_mode));

    fs::path checked = s.run / c.checked;
    struct stat info;
    switch (c.after) {
    case After::member_file:
        ASSERT_EQ(lstat(checked.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "not replaced by a file of its own";
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_EQ(read_text_file(checked.string()), std::string(member_bytes.begin(), member_bytes.end()));
        break;
    case After::refused:
        // Either gone (a replaced link whose member failed) or as it was.
        if (lstat(checked.c_str(), &info) == 0) {
            EXPECT_EQ(info.st_mode, before_checked.st_mode);
            EXPECT_EQ(info.st_ino, before_checked.st_ino);
        }
        break;
    case After::link_kept:
        ASSERT_EQ(lstat(checked.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        break;
    }
}

// Each row runs twice, for example as fifo_asked and fifo_with_y. The suffixes keep the names
// unique, as GoogleTest requires, and a new row is picked up through size().
INSTANTIATE_TEST_SUITE_P(Cases, HostileFolder,
                         testing::Combine(testing::Range(size_t(0), hostile_cases().size()), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<size_t, bool>> &info) {
                             return hostile_cases()[std::get<0>(info.param)].name +
                                    (std::get<1>(info.param) ? "_with_y" : "_asked");
                         });

// ---- signals and limits ----

// A member of blocks that each decode 65536 matches of 256 zero bytes (16 MiB) from
// 54 bits: a large output from a small archive.
MemberSpec zero_member(const std::string &name, uint32_t blocks)
{
    std::vector<uint8_t> bits;
    // Appends the low count bits of value, highest bit first, one vector element per bit.
    auto put = [&](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(uint8_t((value >> i) & 1));
    };
    for (uint32_t b = 0; b < blocks; ++b) {
        put(0, 16);         // 65536 symbols
        put(0, 5), put(0, 5);  // code-length code: one symbol
        // A code with a single symbol takes no bits per use, so a block ends after its tables: 16
        // + 10 + 18 + 10 = 54 bits. The first match points before the member's start, so the zeros
        // rely on the decoder's window starting out as zeros.
        put(0, 9), put(509, 9);  // main code: the match of 256 only
        put(0, 5), put(0, 5);  // distance code: 0 (one byte back) only
    }
    // Rounds up to whole bytes: 2 blocks give 108 bits, hence 14 bytes with 4 zero bits at the
    // end. The loop fills each byte from its top bit down.
    Bytes data((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        data[i / 8] |= uint8_t(bits[i] << (7 - i % 8));
    // 120 blocks give 2,013,265,920 bytes, which fits 32 bits; 256 blocks would wrap to 0.
    uint32_t size = blocks * 65536u * 256u;
    // Only a run that ends the member needs its CRC (a large one is interrupted).
    uint32_t crc = 0xFFFFFFFFu;
    // One block's worth of zeros, fed to the CRC once per block with the running value carried on
    // and inverted only at the end. Above 4 blocks the vector is empty and the loop does not run.
    std::vector<uint8_t> zeros(blocks <= 4 ? 1u << 24 : 0, 0);
    for (uint32_t b = 0; b < blocks && !zeros.empty(); ++b)
        crc = kov::crc32_of(zeros.data(), zeros.size(), crc);
    MemberSpec m;
    m.name = name;
    m.data = data;
    m.method = 1;
    m.original_size = size;
    m.file_crc = ~crc;
    return m;
}

enum class Disturbance { terminate, hang_up, closed_output, size_limit, terminate_kept };

struct SignalCase {
    std::string name;
    Disturbance disturbance;
    uint32_t blocks;
    int exit_code;
    bool file_left;
    std::string printed;
    int signal_number = SIGTERM;  // of terminate
    const char *program = KOVSFXV_HOST;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of its raw
// bytes.
void PrintTo(const SignalCase &c, std::ostream *out) { *out << c.name; }

class Signals : public testing::TestWithParam<SignalCase> {};

TEST_P(Signals, EndWithoutAPartialFile)
{
    const SignalCase &c = GetParam();
    Sandbox s("signal_" + c.name);
    std::string sfx = s.sfx(archive_of({zero_member("BIG.BIN", c.blocks)}), c.program);
    fs::path big = s.run / "BIG.BIN";
    std::string out_path = (s.root / "out.txt").string();

    int output_pipe[2] = {-1, -1};
    if (c.disturbance == Disturbance::closed_output)
        ASSERT_EQ(pipe(output_pipe), 0);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(s.run.c_str()) != 0)
            _exit(126);
        int out = output_pipe[1] >= 0 ? output_pipe[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out, 1);
        dup2(null, 2);
        if (output_pipe[0] >= 0)
            close(output_pipe[0]);
        setsid();
        if (c.disturbance == Disturbance::size_limit) {
            rlimit limit{1u << 20, 1u << 20};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (c.disturbance == Disturbance::terminate_kept)
            execl(sfx.c_str(), sfx.c_str(), "-y", "-r", (char *)nullptr);
        else
            execl(sfx.c_str(), sfx.c_str(), "-y", (char *)nullptr);
        _exit(127);
    }
    if (output_pipe[0] >= 0) {
        close(output_pipe[0]);  // nobody reads the output
        close(output_pipe[1]);
    }
    int signal_number = c.disturbance == Disturbance::hang_up ? SIGHUP : c.signal_number;
    bool signalled = c.disturbance == Disturbance::terminate || c.disturbance == Disturbance::hang_up ||
                     c.disturbance == Disturbance::terminate_kept;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        struct stat info;
        if (signalled && stat(big.c_str(), &info) == 0 && info.st_size >= (16 << 20)) {
            kill(child, signal_number);  // well inside the member
            signalled = false;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << (kill(child, SIGKILL), "the run did not end");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    if (output_pipe[0] < 0)
        EXPECT_NE(read_text_file(out_path).find(c.printed), std::string::npos) << read_text_file(out_path);
    EXPECT_EQ(fs::exists(big), c.file_left);
    std::error_code ignored;
    fs::remove(big, ignored);
}

// Every other signal whose default action ends the process ends the run as SIGTERM
// does, in both programs (the compact one with exit code 1).
std::vector<SignalCase> terminating_signals()
{
    // The first real-time signal of the static stubs (musl keeps the three below it
    // for itself), which the C library of the test may number one lower.
    const int real_time_first = SIGRTMIN + 1;
    const std::pair<const char *, int> numbers[] = {
        {"sigquit", SIGQUIT}, {"sigusr1", SIGUSR1},     {"sigusr2", SIGUSR2},   {"sigalrm", SIGALRM},
        {"sigvtalrm", SIGVTALRM}, {"sigprof", SIGPROF}, {"sigxcpu", SIGXCPU},   {"sigio", SIGIO},
        {"sigpwr", SIGPWR},   {"sigstkflt", SIGSTKFLT}, {"sigrtmin", real_time_first}, {"sigrtmax", SIGRTMAX}};
    std::vector<SignalCase> cases;
    for (const auto &[name, number] : numbers)
        cases.push_back({name, Disturbance::terminate, 120, 11, false, "\nBreak signaled!\n", number});
    for (const auto &[name, number] : {numbers[1], numbers[3], numbers[10]})
        cases.push_back({std::string("compact_") + name, Disturbance::terminate, 120, 1, false, "\nBreak signaled!\n",
                         number, KOVSFX_HOST});
    cases.push_back({"compact_sigterm", Disturbance::terminate, 120, 1, false, "\nBreak signaled!\n", SIGTERM,
                     KOVSFX_HOST});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Every, Signals, testing::ValuesIn(terminating_signals()),
                         [](const testing::TestParamInfo<SignalCase> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Table, Signals,
    testing::Values(SignalCase{"sigterm", Disturbance::terminate, 120, 11, false, "\nBreak signaled!\n"},
                    SignalCase{"sighup", Disturbance::hang_up, 120, 11, false, "\nBreak signaled!\n"},
                    SignalCase{"sigterm_in_recover_mode", Disturbance::terminate_kept, 120, 11, true,
                               "\nBreak signaled!\n"},
                    SignalCase{"file_size_limit", Disturbance::size_limit, 4, 5, false,
                               "\nCan't write file. Disk full?\n"},
                    // SIGPIPE on the standard output: the member is still written whole.
                    SignalCase{"closed_standard_output", Disturbance::closed_output, 2, 0, true, ""}),
    [](const testing::TestParamInfo<SignalCase> &info) { return info.param.name; });

}  // namespace
