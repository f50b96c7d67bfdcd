// freedos_run.h -- running DOS programs under the FreeDOS kernel on a PC BIOS
// (QEMU's SeaBIOS), the second DOS of the tests beside DOSBox.
//
// A machine boots a copy of the FreeDOS diskette in A:, whose AUTOEXEC.BAT runs the
// caller's lines and then a tiny program that ends the machine through QEMU's
// isa-debug-exit port. A host folder is the hard disk C: (and may be a diskette in
// B:); once the machine has ended, the tree DOS left there is read back into the
// folder. The QEMU monitor is at hand while it runs: keys (sendkey), diskettes
// (change), memory (pmemsave). COM1 goes to a file the caller can watch.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos_jobs.h"
#include "freedos_disks.h"

namespace e2e {

// The FreeDOS boot diskette: $FREEDOS_IMAGE, else the shared fixture beside the tree.
std::string freedos_boot_image();
// What is missing to run FreeDOS (QEMU, mtools, mkfs.fat, the diskette); empty when
// nothing is.
std::string freedos_missing();

enum class Diskette { none, inserted, write_protected, empty_drive };

struct FreedosSetup {
    std::filesystem::path hard_disk;  // the folder that is C:
    std::string autoexec;             // the lines the boot runs (LF line ends)
    std::string dos_version;          // the version DOS reports ("3.00"); empty: its own (7.10)
    Diskette diskette = Diskette::none;
    std::filesystem::path diskette_folder;  // the diskette's tree (B:), when one is inserted
    std::string diskette_image;             // or a copy of this image, its tree not read back
    int timeout_seconds = 60;
};

class FreedosMachine {
public:
    // Images, logs and the serial output live in work.
    explicit FreedosMachine(std::filesystem::path work);
    ~FreedosMachine();  // a machine still running is killed
    FreedosMachine(const FreedosMachine &) = delete;
    FreedosMachine &operator=(const FreedosMachine &) = delete;

    bool boot(const FreedosSetup &setup, std::string &error);
    // One monitor command; what the monitor answered.
    std::string monitor(const std::string &command);
    // What the machine has sent to COM1 so far.
    std::string serial_output() const;
    // Waits until COM1's output holds text; false after timeout_ms.
    bool wait_for_serial(const std::string &text, int timeout_ms) const;
    // Waits for the machine to end (killing it at the setup's deadline), then reads
    // C: (and a writable diskette in B:) back into their folders.
    bool finish(std::string &error);
    // The image of the diskette in B: at boot (empty when none).
    const std::string &diskette_image() const { return diskette_.path; }
    // A diskette image made from folder, for the monitor's change command.
    bool make_diskette_image(const std::string &name, const std::filesystem::path &folder, std::string &path,
                             std::string &error);

private:
    bool connect_monitor(std::string &error);
    std::string read_monitor_until_prompt();

    std::filesystem::path work_;
    std::filesystem::path socket_folder_;
    FreedosSetup setup_;
    DiskImage hard_disk_, diskette_;
    pid_t qemu_ = -1;
    int monitor_ = -1;
};

// Runs jobs (dos_jobs.h) in one FreeDOS machine with root as C:; diskette jobs (drive
// B) lie below root's diskette_folder, which becomes the diskette in B:. root then
// holds what DOS left. error tells what went wrong with the machine itself.
std::vector<DosResult> run_freedos_session(const std::string &root, const std::vector<DosJob> &jobs,
                                           int timeout_seconds, std::string &error);

}  // namespace e2e
