// freedos_run.cpp -- a FreeDOS machine in QEMU: its diskette, disks, monitor and end.
#include "freedos_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "freedos_process.h"
#include "host_run.h"
#include "scenario_files.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// QEXIT.COM: flush DOS's buffers (0Dh), then write 0 to the isa-debug-exit port,
// which ends QEMU with status 1.
constexpr char exit_program[] = "\xB4\x0D\xCD\x21\xBA\x01\x05\xB0\x00\xEE\xF4\xEB\xFD";
// The device turns a written value into the status (value << 1) | 1, so a guest's exit is odd and
// never 0. finish accepts this status alone as a proper end.
constexpr int exit_port_status = 1;  // (0 << 1) | 1
// boot places the device at this port, while exit_program has its port built into its bytes: the
// two must change together.
constexpr uint16_t exit_port = 0x501;

// Sets the variable in the runner's own environment, which execv hands on to the tool; mtools then
// skips its sanity checks of the disk's boot sector.
std::string mtools_program(const std::string &name)
{
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    return find_program(name);
}

}  // namespace

std::string freedos_boot_image()
{
    // A variable set to the empty string counts as unset.
    if (const char *chosen = std::getenv("FREEDOS_IMAGE"); chosen != nullptr && *chosen != '\0')
        return chosen;
    return FREEDOS_IMAGE;
}

std::string freedos_missing()
{
    std::string missing;
    for (const char *program : {"qemu-system-i386", "mcopy", "mattrib", "mformat", "mkfs.fat"})
        if (find_program(program).empty())
            missing += std::string(missing.empty() ? "" : ", ") + program;
    if (access(freedos_boot_image().c_str(), R_OK) != 0)
        missing += std::string(missing.empty() ? "" : ", ") + "the FreeDOS diskette " + freedos_boot_image();
    return missing;
}

FreedosMachine::FreedosMachine(fs::path work) : work_(std::move(work))
{
    // Clears what an earlier run left in the folder, so that wait_for_serial cannot find its text
    // in an old com1.txt.
    std::error_code ignored;
    fs::remove_all(work_, ignored);
    fs::create_directories(work_);
    // A socket's path must stay short: its folder lies in /tmp.
    char folder[] = "/tmp/kovfd.XXXXXX";
    // mkdtemp writes the real name over the X's. On failure the member stays empty, which boot
    // reports, since a constructor has no error to return.
    if (mkdtemp(folder) != nullptr)
        socket_folder_ = folder;
}

FreedosMachine::~FreedosMachine()
{
    if (monitor_ >= 0)
        close(monitor_);
    // qemu_ is positive only while the child has not been reaped: finish and connect_monitor set
    // it to -1 afterwards, so this cannot kill a stranger that was given the same pid.
    if (qemu_ > 0) {
        kill(qemu_, SIGKILL);
        waitpid(qemu_, nullptr, 0);
    }
    std::error_code ignored;
    if (!socket_folder_.empty())
        fs::remove_all(socket_folder_, ignored);
}

bool FreedosMachine::make_diskette_image(const std::string &name, const fs::path &folder, std::string &path,
                                         std::string &error)
{
    DiskImage disk;
    path = (work_ / name).string();
    return make_diskette(path, folder, disk, error);
}

bool FreedosMachine::boot(const FreedosSetup &setup, std::string &error)
{
    setup_ = setup;
    if (std::string missing = freedos_missing(); !missing.empty()) {
        error = "cannot run FreeDOS, missing: " + missing;
        return false;
    }
    if (socket_folder_.empty()) {
        error = "no folder for the monitor's socket";
        return false;
    }
    // The runner's own diskette: a copy with its AUTOEXEC.BAT and exit program.
    std::string boot = (work_ / "boot.img").string();
    std::error_code failed;
    fs::copy_file(freedos_boot_image(), boot, fs::copy_options::overwrite_existing, failed);
    // copy_file takes over the source's permissions, so a read-only diskette image would give a
    // copy that mcopy cannot write to.
    fs::permissions(boot, fs::perms::owner_write, fs::perm_options::add, failed);
    // setup.autoexec must end with a line end, or the exit command joins its last line and the
    // machine runs into the deadline. The command names A: because the caller's lines may have
    // changed the drive.
    write_binary_file((work_ / "AUTOEXEC.BAT").string(), with_crlf("@ECHO OFF\n" + setup.autoexec + "A:\\QEXIT.COM\n"));
    // The length is passed because the program contains a zero byte, which would end a C string
    // early; the - 1 leaves out the literal's own terminator.
    write_binary_file((work_ / "QEXIT.COM").string(), std::string(exit_program, sizeof exit_program - 1));
    // -o overwrites files of the same name without asking; standard input is /dev/null, so nobody
    // could answer.
    if (!run_tool({mtools_program("mcopy"), "-o", "-i", boot, (work_ / "AUTOEXEC.BAT").string(),
                   (work_ / "QEXIT.COM").string(), "::/"},
                  (work_ / "boot.log").string(), error))
        return false;
    if (!setup.dos_version.empty()) {
        // The kernel's VERSION= line sets what 30h reports.
        std::string config = (work_ / "CONFIG.SYS").string();
        // Fetches the diskette's own CONFIG.SYS, adds one line and puts it back, so its other
        // settings stay. A dos_version of "3.00" adds VERSION=3.00.
        if (!run_tool({mtools_program("mcopy"), "-o", "-i", boot, "::/CONFIG.SYS", config}, (work_ / "boot.log").string(),
                      error))
            return false;
        write_binary_file(config, read_text_file(config) + "VERSION=" + setup.dos_version + "\r\n");
        if (!run_tool({mtools_program("mcopy"), "-o", "-i", boot, config, "::/CONFIG.SYS"}, (work_ / "boot.log").string(),
                      error))
            return false;
    }
    if (!make_hard_disk((work_ / "c.img").string(), setup.hard_disk, hard_disk_, error))
        return false;

    std::string socket = (socket_folder_ / "monitor").string();
    // With wait=off the guest boots without waiting for a monitor client, and the socket appears a
    // little after the start, hence the retries in connect_monitor. -no-reboot makes a guest's
    // reset end QEMU instead of booting a second time.
    std::vector<std::string> qemu{find_program("qemu-system-i386"),
                                  "-machine", "pc", "-m", "16", "-display", "none", "-nodefaults", "-vga", "std",
                                  "-no-reboot", "-boot", "a", "-rtc", "base=localtime",
                                  "-device", "isa-debug-exit,iobase=" + std::to_string(exit_port) + ",iosize=2",
                                  "-drive", "if=floppy,index=0,format=raw,file=" + boot,
                                  // SeaBIOS's IDE path now and then waits out its 32-second
                                  // timeout; its virtio disk is the same INT 13h hard disk.
                                  "-drive", "if=virtio,format=raw,file=" + hard_disk_.path,
                                  "-serial", "file:" + (work_ / "com1.txt").string(),
                                  "-monitor", "unix:" + socket + ",server=on,wait=off"};
    if (setup.diskette == Diskette::empty_drive) {
        // A 1.44 MB drive without a medium.
        qemu.insert(qemu.end(), {"-drive", "if=floppy,index=1", "-global", "isa-fdc.fdtypeB=144"});
    } else if (setup.diskette != Diskette::none) {
        // A given image wins over diskette_folder. The guest gets a copy, so its writes do not
        // reach the caller's file.
        if (!setup.diskette_image.empty()) {
            diskette_ = DiskImage{(work_ / "b.img").string(), 0};
            // copy_file clears failed when it succeeds, so an error left from the copying of the
            // boot diskette cannot show up here.
            fs::copy_file(setup.diskette_image, diskette_.path, fs::copy_options::overwrite_existing, failed);
            if (failed) {
                error = "cannot copy " + setup.diskette_image;
                return false;
            }
        } else if (!make_diskette((work_ / "b.img").string(), setup.diskette_folder, diskette_, error)) {
            return false;
        }
        qemu.insert(qemu.end(), {"-drive", "if=floppy,index=1,format=raw,file=" + diskette_.path +
                                               (setup.diskette == Diskette::write_protected ? ",readonly=on" : "")});
    }
    qemu_ = start_process(qemu, (work_ / "qemu.log").string());
    // Catches a failed fork only. A QEMU that starts and gives up at once is noticed by
    // connect_monitor, which adds its log to the error.
    if (qemu_ < 0) {
        error = "cannot start QEMU";
        return false;
    }
    return connect_monitor(error);
}

bool FreedosMachine::connect_monitor(std::string &error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socket_path = (socket_folder_ / "monitor").string();
    // address was zeroed, so copying at most one byte less than the field holds leaves the path
    // terminated.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    // 500 tries with 10 ms between them give QEMU about five seconds. Each try takes a new socket,
    // as one whose connect failed cannot be relied on for another.
    for (int attempt = 0; attempt < 500; ++attempt) {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            monitor_ = s;
            // QEMU greets a new client and then prompts. Unless this is read now, the first
            // command would get the greeting as its answer.
            read_monitor_until_prompt();
            return true;
        }
        close(s);
        // QEMU has already ended, so more tries are pointless. This call has reaped it, and qemu_
        // must forget the pid.
        if (waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
            qemu_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error = "QEMU's monitor did not answer:\n" + read_text_file((work_ / "qemu.log").string());
    return false;
}

std::string FreedosMachine::read_monitor_until_prompt()
{
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The whole answer is searched, not just the latest piece, because a prompt may be split
    // between two reads. After ten seconds, or when QEMU closes the socket, the caller gets what
    // has come so far.
    while (answer.find("(qemu) ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{monitor_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(monitor_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        answer.append(buffer, size_t(got));
    }
    return answer;
}

// Pass one command without a line end: a second line would bring a second prompt, and its answer
// would be taken for that of the next call. The text returned still has the prompt at its end.
std::string FreedosMachine::monitor(const std::string &command)
{
    if (monitor_ < 0)
        return "";
    std::string line = command + "\n";
    if (write(monitor_, line.data(), line.size()) != ssize_t(line.size()))
        return "";
    return read_monitor_until_prompt();
}

std::string FreedosMachine::serial_output() const { return read_text_file((work_ / "com1.txt").string()); }

bool FreedosMachine::wait_for_serial(const std::string &text, int timeout_ms) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Reads the whole file anew each time, so text that arrives in pieces is found. The search
    // comes before the deadline check, so even a timeout of 0 looks once.
    while (serial_output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool FreedosMachine::finish(std::string &error)
{
    if (qemu_ < 0) {
        error = "the machine is not running";
        return false;
    }
    bool timed_out = false;
    int status = wait_process(qemu_, setup_.timeout_seconds * 1000, timed_out);
    // wait_process has reaped or killed the child, so the destructor must not signal this pid, and
    // a second finish reports that nothing is running.
    qemu_ = -1;
    if (timed_out)
        error = "the FreeDOS machine did not end within " + std::to_string(setup_.timeout_seconds) + " seconds";
    else if (status != exit_port_status)
        error = "QEMU ended with status " + std::to_string(status) + ":\n" + read_text_file((work_ / "qemu.log").string());
    // Reads C: back after a timeout or a bad status too, so that the results of the jobs that did
    // run are kept. QEMU has to be gone first, as it writes to the image.
    bool read = read_tree_back(hard_disk_, setup_.hard_disk, error);
    // A write-protected diskette cannot have changed, and one made from diskette_image has no
    // folder to go back to.
    if (read && !diskette_.path.empty() && setup_.diskette == Diskette::inserted && setup_.diskette_image.empty())
        read = read_tree_back(diskette_, setup_.diskette_folder, error);
    return read && !timed_out && status == exit_port_status;
}

std::vector<DosResult> run_freedos_session(const std::string &root, const std::vector<DosJob> &jobs,
                                           int timeout_seconds, std::string &error)
{
    fs::path folder = root;
    fs::path diskette = folder / diskette_folder;
    std::string batch = write_job_batch(folder, jobs);
    write_binary_file((folder / "RUN.BAT").string(), batch);
    // The diskette's tree goes on its own image, not on C:.
    fs::path machine_folder = folder.parent_path() / (folder.filename().string() + ".machine");
    // For a root of /t/case the machine works in /t/case.machine and the tree waits in
    // /t/case.machine.diskette. It must not lie inside the machine's folder, which the
    // FreedosMachine constructor empties.
    fs::path diskette_tree = machine_folder.string() + ".diskette";
    std::error_code ignored;
    fs::remove_all(diskette_tree, ignored);
    bool on_diskette = any_diskette_job(jobs);
    if (on_diskette)
        fs::rename(diskette, diskette_tree);
    FreedosMachine machine(machine_folder);
    // CALL brings DOS back to AUTOEXEC.BAT after RUN.BAT; without it the exit program behind these
    // lines would not run.
    FreedosSetup setup{.hard_disk = folder,
                       .autoexec = "C:\nCALL C:\\RUN.BAT\n",
                       .diskette = on_diskette ? Diskette::inserted : Diskette::none,
                       .diskette_folder = diskette_tree,
                       .timeout_seconds = timeout_seconds};
    if (machine.boot(setup, error))
        machine.finish(error);
    if (on_diskette) {
        // Reading C: back replaced root's contents. Whatever DOS made there under the diskette
        // folder's name has to go before the tree can move back to its place.
        fs::remove_all(diskette, ignored);
        fs::rename(diskette_tree, diskette, ignored);
    }
    std::vector<DosResult> results = read_job_results(folder, jobs.size());
    // An earlier error is kept, being nearer to the cause. The test for empty jobs comes before
    // back(), which needs an element.
    if (error.empty() && !jobs.empty() && !results.back().finished)
        error = "the FreeDOS machine ended before its last job";
    return results;
}

}  // namespace e2e
