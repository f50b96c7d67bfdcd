// scenario.h -- an end-to-end scenario: an archive appended to a self-extractor, a
// command line, typed answers, and what the run must print, exit with and leave.
//
// The same scenario runs against the Linux stub directly and against the DOS stub
// in DOSBox. Expected output is written with "\n" line ends and two placeholders:
//   @SFX@    the self-extractor's path as the program shows it
//   @DIR@    the work folder's path as the program shows it, with a final separator
// The self-extractor is always called SFX.EXE, so the banner names it the same way
// on both targets. Its stub is padded with zero bytes to a multiple of 4096 before
// the archive is appended, so that member data lies at the same offsets (and is read
// in the same chunks) whatever the stub's size.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive_writer.h"

namespace e2e {

using kov::Bytes;

struct SetupFile {
    std::string path;  // relative to the work folder, '/' separated
    Bytes content;
    bool directory = false;
    std::optional<uint32_t> stamp;  // DOS date-time given to the file
    bool read_only = false;
};

struct ExpectedFile {
    std::string path;                // relative to the work folder, '/' separated; an
                                     // absolute path is checked on host runs only
    std::optional<Bytes> content;    // exact bytes (LF line ends; see text)
    bool absent = false;             // the file must not exist
    bool directory = false;          // a folder must exist
    bool text = false;               // on DOS each LF of content is CR LF on disk
    std::optional<uint32_t> stamp;   // DOS date-time (not checked in DOSBox, which fakes stamps)
    std::optional<bool> read_only;   // (not checked in DOSBox, which keeps no attributes)
    std::optional<uint32_t> mode;    // permission bits before the umask (host runs only)
    // Host runs: a symbolic link with this target (on DOS the content check applies).
    std::optional<std::string> link_target;
    bool placeholders = false;       // @SFX@ and @DIR@ in content stand as in the output
};

enum class Target { both, host_only, dos_only };

// The self-extractor a scenario runs: the full KOVSFXV or the compact KOVSFX.
enum class Program { full, compact };

// One byte of a sealed SFX.EXE changed after sealing, at an offset from the start of
// one of its parts (negative: before it).
enum class SealedPart { stub, archive, envelope };
struct ChangedByte {
    SealedPart part;
    int64_t offset;
    uint8_t mask = 0x01;  // XOR-ed into the byte
};

struct Scenario {
    std::string name;  // letters, digits and '_' only
    Bytes archive;     // appended to the stub
    std::vector<std::string> args;
    std::string input;   // standard input (LF line ends)
    std::string output;  // expected standard output
    int exit_code = 0;
    std::vector<SetupFile> setup;
    std::vector<ExpectedFile> files;
    Target target = Target::both;
    Program program = Program::full;
    bool no_stub = false;  // the stub alone, without the archive
    // The run may create nothing but the expected files (and their folders): the
    // work folder then holds exactly SFX.EXE, the setup and the expected files, and
    // nothing appears beside it.
    bool exact_tree = false;
    // SFX.EXE is sealed with this text once the archive is appended (kovpack's
    // sealing), and then, when changed_byte is given, one of its bytes is changed.
    std::optional<std::string> seal_text;
    std::optional<ChangedByte> changed_byte;
    // The archive starts this many bytes past the origin of the stub's search bound
    // (the file's start for an MZ stub, the image's end for an ELF one) instead of
    // right after the padded stub: zeros fill the gap.
    std::optional<uint32_t> archive_past_bound_origin;
    // The tests' display program (display_log: it appends its arguments as a line to
    // DISPLAY.LOG) is put beside SFX.EXE under this name.
    std::string display_program;
    // DOS: the work folder lies on a drive that DOS sees as a diskette (A: in DOSBox,
    // B: under FreeDOS).
    bool on_diskette = false;
    // A host_only scenario that runs under FreeDOS too: it needs what DOSBox does not
    // have (a read-only file a program running as root cannot write).
    bool freedos_too = false;
    // DOS: standard input is the NUL device (the host reads the empty input).
    bool input_from_nul = false;
};

constexpr size_t stub_alignment = 4096;

// Scenarios register themselves at start-up.
std::vector<Scenario> &all_scenarios();
struct Register {
    explicit Register(std::function<std::vector<Scenario>()> make);
};

// The two banner lines and the empty line after them.
std::string banner();
// The compact self-extractor's banner, and its lines before the comment: the banner,
// "Processing archive: @SFX@" and the archive date.
std::string compact_banner();
std::string compact_processing(uint32_t created);
// banner() + "Processing archive: @SFX@\n" + the dates line of the archive.
std::string processing(uint32_t created, std::optional<uint32_t> modified);
// "YYYY-MM-DD HH:MM:SS" of a DOS date-time.
std::string stamp_text(uint32_t stamp);

}  // namespace e2e
