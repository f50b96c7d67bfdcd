// kovpack_cli_test.cpp -- kovpack as a user runs it: a table of command lines with
// their exit codes and messages (a refused create leaves no file), round trips
// through every stub, built twice for the same bytes, and the progress line drawn
// only on a terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "host_run.h"

namespace fs = std::filesystem;
using e2e::RunResult;

namespace {

// KOVPACK is the path of the program under test. For a program at build/host/kovpack, host_stubs
// would be build/host and dos_stubs its neighbour build/dos.
const fs::path host_stubs = fs::path(KOVPACK).parent_path();
const fs::path dos_stubs = host_stubs.parent_path() / "dos";

// Every regular file below root, by its path relative to root.
std::map<std::string, std::string> files_below(const fs::path &root)
{
    // A map sorted by path lets two trees be compared with ==, whatever order the directories are
    // read in. A missing root gives an empty map, so an extraction that wrote nothing shows up as
    // a difference and not as an exception. Folders are not recorded; an empty one needs a check
    // of its own.
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = e2e::read_text_file(entry.path().string());
    return files;
}

// Gives each test a folder of its own with the same input tree IN, and runs kovpack inside it, so
// the command lines and the expected messages can use short relative names. Nothing is removed
// after a test: its files stay for inspection until the next run's SetUp clears them.
class Kovpack : public testing::Test {
protected:
    void SetUp() override
    {
        // In a parameterized test the name holds a slash, as in ".../overview", so each row gets a
        // subfolder below its test's name. The suite's name is not in the path, so two tests in
        // different suites must not share a name, or they would clear each other's folder.
        folder_ = fs::path(E2E_WORK_DIR) / "kovpack_cli" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "IN" / "SUB");
        e2e::write_binary_file((folder_ / "IN" / "A.TXT").string(), "alpha\n");
        // The size is used by other tests: 70000 bytes exceed the 65536 of the full-disk test and
        // need more than two of the 30000-byte volumes in the volume test. Shrinking it would take
        // away what those tests rely on.
        e2e::write_binary_file((folder_ / "IN" / "SUB" / "NOISE.BIN").string(), e2e::noise(70000, 3));
        // Repetitive text as the counterpart to the noise. The 4000 lines have 25 bytes each plus
        // the digits of their number, 114890 bytes in all.
        std::string text;
        for (int i = 0; i < 4000; ++i)
            text += "line " + std::to_string(i) + " of the sample text\n";
        e2e::write_binary_file((folder_ / "IN" / "SUB" / "TEXT.DOC").string(), text);
        fs::create_directories(folder_ / "IN" / "EMPTY");
    }
    RunResult kovpack(const std::vector<std::string> &args) { return e2e::run_program(KOVPACK, args, folder_.string(), ""); }
    // Names in the test's folder that a run may have left: everything but the inputs.
    std::vector<std::string> outputs() const
    {
        std::vector<std::string> found;
        for (const auto &entry : fs::directory_iterator(folder_)) {
            std::string name = entry.path().filename().string();
            // LONG and ODD are the inputs made by make_long_names. rfind with position 0 can only
            // match at the start, so this skips names that begin with ".run". Only names directly
            // in the folder are looked at, not what lies below them.
            if (name != "IN" && name != "LONG" && name != "ODD" && name.rfind(".run", 0) != 0)
                found.push_back(name);
        }
        return found;
    }
    void make_long_names()
    {
        // The names are chosen for their short forms. "first long name.txt" and "first long
        // other.txt" agree in their first six letters without the spaces, so they need different
        // numbers after the tilde; "setup.config" is short enough before the dot and too long
        // after it.
        fs::create_directories(folder_ / "LONG" / "Read Me Folder");
        e2e::write_binary_file((folder_ / "LONG" / "Read Me Folder" / "first long name.txt").string(), "one\n");
        e2e::write_binary_file((folder_ / "LONG" / "Read Me Folder" / "first long other.txt").string(), "two\n");
        e2e::write_binary_file((folder_ / "LONG" / "setup.config").string(), "three\n");
        // A name no archive can hold: the self-extractors split it at the backslash.
        fs::create_directories(folder_ / "ODD");
        e2e::write_binary_file((folder_ / "ODD" / "BACK\\SLASH.TXT").string(), "odd\n");
    }

    fs::path folder_;
};

// --- the table of command lines ---

struct CommandCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, which is what gtest accepts.
    const char *name;
    std::vector<std::string> args;
    // A 2 also makes the test check that the command left no new file behind.
    int exit_code;
    std::string error_text;   // a part of standard error ("" for none at all)
    std::string output_text;  // a part of standard output
    // Comes last with a default so that most rows can leave it out. Rows that pass --sfx dos or
    // dos-compact set it, and are skipped in a tree without those stubs.
    bool needs_dos_stubs = false;
};

// Names in the rows are relative to the test's folder. STUB.BIN, MZSTUB.EXE, AUX.TXT, FIFO, LONG
// and ODD are made by the test body before the run; GONE.TXT, NOSTUB and NOWHERE must not exist.
// Limits are tried from both sides where it matters: "-y " and 77 letters make exactly the 80
// characters that fit, while 81 are refused.
const CommandCase command_cases[] = {
    {"overview", {"--help"}, 0, "", "usage: kovpack COMMAND"},
    {"version", {"--version"}, 0, "", "kovpack 1.0"},
    {"create_help", {"create", "--help"}, 0, "", "--command-line ARGS"},
    {"extract_help", {"extract", "--help"}, 0, "", "-C, --directory DIR"},
    {"help_lists_exit_codes", {"help", "test"}, 0, "", "exit codes: 0 done, 1 done with warnings, 2 error"},
    {"no_command", {}, 2, "usage: kovpack COMMAND", ""},
    {"unknown_command", {"pack", "X"}, 2, "kovpack: unknown command pack", ""},
    {"unknown_option", {"create", "--fast", "OUT.KOV", "IN"}, 2, "unknown option --fast for kovpack create", ""},
    {"missing_value", {"create", "OUT.KOV", "IN", "--sfx"}, 2, "option --sfx needs a value (KIND)", ""},
    {"missing_inputs", {"create", "OUT.KOV"}, 2, "kovpack create takes ARCHIVE INPUT...", ""},
    {"bad_method", {"create", "-m", "4", "OUT.KOV", "IN"}, 2, "-m takes 0, 1, 2 or 3, not 4", ""},
    {"unknown_sfx", {"create", "--sfx", "win", "OUT.EXE", "IN"}, 2,
     "--sfx takes dos, dos-compact, linux, linux-compact, not win", ""},
    {"sfx_and_stub", {"create", "--sfx", "linux", "-s", "STUB", "OUT", "IN"}, 2, "--sfx and -s both name a stub", ""},
    {"missing_stub_file", {"create", "-s", "NOSTUB", "OUT", "IN"}, 2, "can't read the stub NOSTUB", ""},
    {"missing_input", {"create", "OUT.KOV", "IN", "GONE.TXT"}, 2, "can't read GONE.TXT: No such file", ""},
    {"unreadable_input", {"create", "OUT.KOV", "/proc/self/mem"}, 2, "can't read /proc/self/mem: Input/output error", ""},
    {"device_input_only", {"create", "OUT.KOV", "/dev/null"}, 2, "nothing to store in OUT.KOV", ""},
    {"same_name_twice", {"create", "OUT.KOV", "IN/A.TXT", "IN/../IN/A.TXT"}, 2,
     "another input is stored under the same name A.TXT", ""},
    {"output_is_a_device", {"create", "/dev/full", "IN"}, 2, "can't write /dev/full: it exists and is not a regular file",
     ""},
    {"volume_size_too_small", {"create", "--volume-size", "100", "SET.KOV", "IN"}, 2,
     "SET.KOV: a volume size of 100", ""},
    {"disk_images_need_a_diskette_size", {"create", "--volume-size", "1000K", "--disk-images", "D", "SET.KOV", "IN"}, 2,
     "--disk-images needs a diskette's --volume-size: 360K, 720K, 1200K or 1440K", ""},
    {"disk_images_need_volumes", {"create", "--disk-images", "D", "SET.KOV", "IN"}, 2,
     "--disk-images needs --volume-size", ""},
    {"volume_label_too_long", {"create", "--volume-size", "360K", "--disk-images", "D", "--volume-label", "TWELVE CHARS",
                               "SET.KOV", "IN"}, 2, "a volume label holds at most 11 characters, not 12", ""},
    {"seal_too_long", {"create", "--seal", std::string(77, 's'), "OUT.KOV", "IN"}, 2,
     "OUT.KOV: the seal text has 77 characters", ""},
    {"module_without_password", {"create", "--module", "X.COM", "OUT.KOV", "IN"}, 2, "--module needs a password", ""},
    {"command_line_good", {"create", "--sfx", "linux", "--command-line", "-y OUT/", "OUT", "IN"}, 0, "", ""},
    {"command_line_bad_switch", {"create", "--sfx", "linux", "--command-line", "-y -q", "OUT", "IN"}, 2,
     "--command-line \"-y -q\" is refused: Invalid switch: -q", ""},
    {"command_line_password_missing", {"create", "--sfx", "linux", "--command-line", "-g", "OUT", "IN"}, 2,
     "is refused: Password option missing", ""},
    {"command_line_write_to_missing", {"create", "--sfx", "linux", "--command-line", "-w", "OUT", "IN"}, 2,
     "is refused: Missing filename argument for -w", ""},
    {"command_line_list_file_missing", {"create", "--sfx", "linux", "--command-line", "-y !", "OUT", "IN"}, 2,
     "is refused: Missing filename argument for !", ""},
    {"command_line_bad_label", {"create", "--sfx", "linux", "--command-line", "-$1", "OUT", "IN"}, 2,
     "is refused: Invalid switch: -$1", ""},
    {"command_line_too_long", {"create", "--sfx", "linux", "--command-line", std::string(81, 'x'), "OUT", "IN"}, 2,
     "the line holds 81 characters; at most 80 fit", ""},
    {"command_line_exactly_80", {"create", "--sfx", "linux", "--command-line", "-y " + std::string(77, 'x'), "OUT", "IN"},
     0, "", ""},
    {"command_line_help_warns", {"create", "--sfx", "linux", "--command-line", "-?", "OUT", "IN"}, 1,
     "warning: --command-line: the built-in line asks for help", ""},
    {"compact_command_line_good", {"create", "--sfx", "linux-compact", "--command-line", "-yo OUT\\", "OUT", "IN"}, 0,
     "", ""},
    // KOVSFX knows no r switch, KOVSFXV does; -g with a password passes both.
    {"compact_command_line_bad_switch", {"create", "--sfx", "linux-compact", "--command-line", "-yr", "OUT", "IN"}, 2,
     "is refused: Bad switch or command: R", ""},
    {"compact_password_missing", {"create", "--sfx", "linux-compact", "--command-line", "-y -g", "OUT", "IN"}, 2,
     "is refused: Password missing", ""},
    {"unknown_stub_checks_both", {"create", "-s", "STUB.BIN", "--command-line", "-yr", "OUT", "IN"}, 2,
     "is refused: KOVSFX: Bad switch or command: R", ""},
    {"dos_long_name_refused", {"create", "--sfx", "dos", "OUT.EXE", "LONG"}, 2,
     "LONG/Read Me Folder: \"Read Me Folder\" is not a short DOS name (more than 8 characters before the dot)", "",
     true},
    {"dos_long_extension_refused", {"create", "--sfx", "dos-compact", "OUT.EXE", "LONG/setup.config"}, 2,
     "\"setup.config\" is not a short DOS name (more than 3 characters after the dot)", "", true},
    {"dos_device_name_refused", {"create", "-s", "MZSTUB.EXE", "OUT.EXE", "AUX.TXT"}, 2,
     "\"AUX.TXT\" is not a short DOS name (a DOS device name)", ""},
    {"dos_names_made", {"create", "--sfx", "dos", "--dos-names", "OUT.EXE", "LONG"}, 0, "", "", true},
    {"name_that_cannot_be_stored", {"create", "--sfx", "linux", "OUT", "ODD"}, 2,
     "ODD/BACK\\SLASH.TXT: its name cannot be stored: it holds '\\' or ':'", ""},
    {"linux_keeps_long_names", {"create", "--sfx", "linux", "OUT", "LONG"}, 0, "", ""},
    {"list_not_an_archive", {"list", "IN/A.TXT"}, 2, "IN/A.TXT is not an archive or a self-extractor", ""},
    // The folder to extract to is made only once the archive has been found.
    {"extract_from_no_archive_makes_no_folder", {"extract", "-C", "NOWHERE", "IN/A.TXT"}, 2,
     "IN/A.TXT is not an archive or a self-extractor", ""},
    // A FIFO wherever kovpack reads a file is refused at once, never waited on.
    {"fifo_as_comment", {"create", "-c", "FIFO", "OUT.KOV", "IN"}, 2, "can't read FIFO: not a regular file", ""},
    {"fifo_as_stub", {"create", "-s", "FIFO", "OUT", "IN"}, 2, "can't read the stub FIFO: not a regular file", ""},
    {"fifo_as_module", {"create", "-g", "x", "--module", "FIFO", "OUT.KOV", "IN"}, 2,
     "can't read the module FIFO: not a regular file", ""},
    {"fifo_named_as_input", {"create", "OUT.KOV", "IN", "FIFO"}, 1, "FIFO: not a regular file or folder, not stored", ""},
    {"fifo_as_archive_listed", {"list", "FIFO"}, 2, "can't read FIFO: not a regular file", ""},
    {"fifo_as_archive_tested", {"test", "FIFO"}, 2, "can't read FIFO: not a regular file", ""},
    {"fifo_as_archive_joined", {"join", "STUB.BIN", "FIFO", "OUT"}, 2, "can't read FIFO: not a regular file", ""},
};

// Joins the fixture with one row of the table. SetUp runs again for each row, so no row sees files
// left by another.
class KovpackCommands : public Kovpack, public testing::WithParamInterface<CommandCase> {};

TEST_P(KovpackCommands, ExitCodeMessagesAndNoFileLeftWhenRefused)
{
    const CommandCase &c = GetParam();
    // KOVSFXV.EXE stands for the whole set of DOS stubs: when it is there, the others are taken to
    // be there too.
    if (c.needs_dos_stubs && !fs::exists(dos_stubs / "KOVSFXV.EXE"))
        GTEST_SKIP() << "no DOS stubs in this tree";
    make_long_names();
    e2e::write_binary_file((folder_ / "STUB.BIN").string(), "stub");
    // Starts with the MZ signature of a DOS program. The row that passes this file with -s expects
    // the DOS naming rules to apply, although no --sfx kind was named.
    e2e::write_binary_file((folder_ / "MZSTUB.EXE").string(), "MZ stub");
    e2e::write_binary_file((folder_ / "AUX.TXT").string(), "a device on DOS\n");
    // Nothing ever writes to this FIFO, so a plain open for reading would block. A kovpack that
    // waited on it would show up as a hanging run instead of the expected message.
    ASSERT_EQ(mkfifo((folder_ / "FIFO").c_str(), 0644), 0);
    // Taken after the inputs above are in place, so that they count as already present and the
    // comparison at the end sees only what kovpack added or removed.
    std::vector<std::string> before = outputs();
    RunResult run = kovpack(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.error_output;
    // An empty error_text demands a silent standard error. Exit code 1 is exempt, since it means
    // that warnings were given.
    if (c.error_text.empty())
        EXPECT_TRUE(c.exit_code == 1 || run.error_output.empty()) << run.error_output;
    else
        EXPECT_NE(run.error_output.find(c.error_text), std::string::npos) << run.error_output;
    // An empty output_text is found at position 0 of any output, so rows without one pass here.
    EXPECT_NE(run.output.find(c.output_text), std::string::npos) << run.output;
    // Successful commands and those with warnings may leave their output, so the comparison is
    // limited to refusals.
    if (c.exit_code == 2)
        EXPECT_EQ(outputs(), before) << "a refused command left a file";
}

// The function turns the row's name into the test's name. Without it gtest would number the rows,
// and a failure would have to be counted out in the table.
INSTANTIATE_TEST_SUITE_P(Table, KovpackCommands, testing::ValuesIn(command_cases),
                         [](const testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

// A full disk: the archive is refused and nothing is left on it (a small tmpfs,
// which only root can mount).
TEST_F(Kovpack, FullDiskLeavesNothing)
{
    fs::path small = folder_ / "SMALL";
    fs::create_directories(small);
    // The mount holds 64k, 65536 bytes, less than the 70000 of NOISE.BIN alone, so the create has
    // to run out of space partway. Without the right to mount, the test is skipped before anything
    // needs undoing.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    RunResult run = kovpack({"create", "-m", "0", "SMALL/SET.KOV", "IN"});
    // The listing has to be taken before umount, which uncovers the empty folder underneath and
    // would make the last check pass whatever was left. No expectation that could return early
    // stands between mount and umount, since a mount left behind would get in the way of the next
    // SetUp's remove_all.
    std::vector<fs::path> left;
    for (const auto &entry : fs::directory_iterator(small))
        left.push_back(entry.path());
    umount(small.c_str());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error_output.find("can't write SMALL/SET.KOV: No space left on device"), std::string::npos)
        << run.error_output;
    EXPECT_TRUE(left.empty());
}

// --- round trips through every stub ---

struct StubCase {
    const char *sfx;
    bool dos;
    // Empty for the DOS stubs, which this test never starts.
    std::vector<std::string> extract_args;  // the stub's own extraction to OUT
};

const StubCase stub_cases[] = {
    {"linux", false, {"-y", "OUT/"}},
    {"linux-compact", false, {"-y", "OUT\\"}},
    {"dos", true, {}},
    {"dos-compact", true, {}},
};

class KovpackStubs : public Kovpack, public testing::WithParamInterface<StubCase> {};

TEST_P(KovpackStubs, RoundTripThroughKovpackExtractAndTheStub)
{
    const StubCase &c = GetParam();
    if (c.dos && !fs::exists(dos_stubs / "KOVSFXV.EXE"))
        GTEST_SKIP() << "no DOS stubs in this tree";
    // Read once before any archive is made, as the one reference for both methods and both
    // extractors.
    std::map<std::string, std::string> original = files_below(folder_ / "IN");
    for (const char *method : {"0", "1"}) {
        SCOPED_TRACE(method);
        // Clears the previous round, so that method 1 cannot pass on files left by method 0.
        fs::remove_all(folder_ / "SETUP");
        fs::remove_all(folder_ / "OUT");
        fs::create_directories(folder_ / "OUT");
        RunResult create = kovpack({"create", "-m", method, "--sfx", c.sfx, "SETUP", "IN"});
        ASSERT_EQ(create.exit_code, 0) << create.error_output;
        EXPECT_TRUE(fs::status(folder_ / "SETUP").permissions() != fs::perms::none);
        RunResult test = kovpack({"test", "SETUP"});
        EXPECT_EQ(test.exit_code, 0) << test.error_output;
        // Members are listed under their stored names, with backslashes and with the input
        // folder's own name in front. That is why the extracted tree is looked for in OUT/IN and
        // not in OUT.
        EXPECT_NE(test.output.find("Testing IN\\SUB\\NOISE.BIN  OK\n"), std::string::npos) << test.output;
        RunResult extract = kovpack({"extract", "-C", "OUT", "SETUP"});
        EXPECT_EQ(extract.exit_code, 0) << extract.error_output;
        EXPECT_EQ(files_below(folder_ / "OUT" / "IN"), original);
        // files_below records regular files only, so the comparison above would not notice a lost
        // empty folder.
        EXPECT_TRUE(fs::is_directory(folder_ / "OUT" / "IN" / "EMPTY"));
        // Stamps, folders' too, come back within the DOS stamp's two seconds.
        for (const char *path : {"A.TXT", "SUB", "SUB/NOISE.BIN"}) {
            struct stat in, out;
            ASSERT_EQ(stat((folder_ / "IN" / path).c_str(), &in), 0);
            ASSERT_EQ(stat((folder_ / "OUT" / "IN" / path).c_str(), &out), 0);
            // A DOS stamp counts seconds in twos: a file of 12:00:07 comes back as 12:00:06, one
            // second off, and the difference stays below two. A folder's stamp moves whenever an
            // entry is made in it, so SUB can only keep its own if it is set after its files are
            // written.
            EXPECT_LT(std::abs(double(in.st_mtime) - double(out.st_mtime)), 2.0) << path;
        }
        // Placed after kovpack's own test and extract, so archives with DOS stubs still get those
        // checks.
        if (c.dos)
            continue;  // the DOS stubs run in DOSBox (kovpack_dos_test.cpp)
        // OUT is not made again here, so the stub has to create it, and what is compared below can
        // only come from the stub.
        fs::remove_all(folder_ / "OUT");
        RunResult stub = e2e::run_program((folder_ / "SETUP").string(), c.extract_args, folder_.string(), "");
        EXPECT_EQ(stub.exit_code, 0) << stub.output;
        EXPECT_EQ(files_below(folder_ / "OUT" / "IN"), original) << stub.output;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStub, KovpackStubs, testing::ValuesIn(stub_cases),
                         [](const testing::TestParamInfo<StubCase> &info) {
                             // gtest names may not hold a hyphen, so linux-compact becomes
                             // linux_compact.
                             std::string name = info.param.sfx;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The built-in line, checked and stored, is what the stub runs without arguments.
TEST_F(Kovpack, BuiltInCommandLineRunsInTheStub)
{
    ASSERT_EQ(kovpack({"create", "--sfx", "linux", "--command-line", "-y OUT/", "SETUP", "IN"}).exit_code, 0);
    // The empty argument list is the point of the test: OUT can only come from the line stored in
    // SETUP.
    RunResult stub = e2e::run_program((folder_ / "SETUP").string(), {}, folder_.string(), "");
    EXPECT_EQ(stub.exit_code, 0) << stub.output;
    EXPECT_EQ(files_below(folder_ / "OUT" / "IN"), files_below(folder_ / "IN"));
}

// Long names with --dos-names: short names in the name field, the long ones kept;
// the Linux stub and kovpack both extract the long names.
TEST_F(Kovpack, DosNamesKeepTheLongNames)
{
    make_long_names();
    RunResult create = kovpack({"create", "--sfx", "linux", "--dos-names", "SETUP", "LONG"});
    ASSERT_EQ(create.exit_code, 0) << create.error_output;
    RunResult list = kovpack({"list", "-v", "SETUP"});
    EXPECT_NE(list.output.find("short and long names"), std::string::npos) << list.output;
    // Spaces are dropped, six letters are kept and a number is added: "Read Me Folder" becomes
    // README~1. The two text files both shorten to FIRSTL and so get ~1 and ~2. "setup.config"
    // keeps its five letters, and its extension is cut to CON.
    EXPECT_NE(list.output.find("  short name LONG\\README~1\\FIRSTL~1.TXT\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("  short name LONG\\README~1\\FIRSTL~2.TXT\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("  short name LONG\\SETUP~1.CON\n"), std::string::npos) << list.output;
    fs::create_directories(folder_ / "OUT");
    EXPECT_EQ(kovpack({"extract", "-C", "OUT", "SETUP"}).exit_code, 0);
    EXPECT_EQ(files_below(folder_ / "OUT" / "LONG"), files_below(folder_ / "LONG"));
    // Removes kovpack's extraction, so that the second comparison judges the stub alone.
    fs::remove_all(folder_ / "OUT");
    RunResult stub = e2e::run_program((folder_ / "SETUP").string(), {"-y", "OUT/"}, folder_.string(), "");
    EXPECT_EQ(stub.exit_code, 0) << stub.output;
    EXPECT_EQ(files_below(folder_ / "OUT" / "LONG"), files_below(folder_ / "LONG"));
}

// --- reproducible output ---

TEST_F(Kovpack, SameInputsGiveTheSameBytesInAnotherFolderAndTimeZone)
{
    // The copy lies two folders deeper, while the archive and the input keep their names. Both
    // runs therefore get the same command line, and a stored absolute path would make the bytes
    // differ.
    fs::path copy = folder_ / "ELSEWHERE" / "DEEPER";
    fs::create_directories(copy);
    fs::copy(folder_ / "IN", copy / "IN", fs::copy_options::recursive);
    // The copies get other stamps: SOURCE_DATE_EPOCH clamps them all to one.
    fs::last_write_time(copy / "IN" / "A.TXT", fs::file_time_type::clock::now() + std::chrono::hours(1));
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    RunResult first = kovpack({"create", "--sfx", "linux", "SETUP", "IN"});
    // Changed between the two runs, so the first uses the zone the tests run in and the second
    // uses UTC+9. A stamp taken in local time would read 2023-11-15 07:13:20 in the second
    // archive.
    setenv("TZ", "Asia/Tokyo", 1);
    RunResult second = e2e::run_program(KOVPACK, {"create", "--sfx", "linux", "SETUP", "IN"}, copy.string(), "");
    // Both variables are cleared before the first ASSERT, because a failing one returns at once
    // and would leave them set for later tests in this process.
    unsetenv("TZ");
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(first.exit_code, 0) << first.error_output;
    ASSERT_EQ(second.exit_code, 0) << second.error_output;
    EXPECT_EQ(e2e::read_text_file((folder_ / "SETUP").string()), e2e::read_text_file((copy / "SETUP").string()));
    // 1700000000 is 2023-11-14 22:13:20 UTC.
    EXPECT_NE(kovpack({"list", "SETUP"}).output.find("A.TXT  "), std::string::npos);
    // The variables are gone by now, so the date shown comes from the archive. Its 20 seconds are
    // even and survive the DOS stamp's two-second steps unchanged.
    EXPECT_NE(kovpack({"list", "SETUP"}).output.find("2023-11-14 22:13:20"), std::string::npos);
}

// --- reading back: hostile names, damage, passwords, seals ---

TEST_F(Kovpack, GarbledAndSealedArchivesTestAndExtract)
{
    ASSERT_EQ(kovpack({"create", "-g", "secret", "--seal", "the maker", "SEALED.KOV", "IN"}).exit_code, 0);
    RunResult test = kovpack({"test", "-g", "secret", "SEALED.KOV"});
    EXPECT_EQ(test.exit_code, 0) << test.error_output;
    EXPECT_NE(test.output.find("SEALED.KOV: sealed by \"the maker\""), std::string::npos) << test.output;
    // A missing password and a wrong one end differently. Without one, garbled members are skipped
    // with a warning, exit code 1; with a wrong one they are unpacked, fail their CRC and give
    // exit code 2.
    RunResult no_password = kovpack({"test", "SEALED.KOV"});
    EXPECT_EQ(no_password.exit_code, 1);
    EXPECT_NE(no_password.error_output.find("IN\\A.TXT: garbled: give the password with -g; skipped"),
              std::string::npos);
    fs::create_directories(folder_ / "OUT");
    RunResult wrong = kovpack({"extract", "-C", "OUT", "-g", "wrong", "SEALED.KOV"});
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.error_output.find("IN\\A.TXT: CRC error (damaged, or a wrong password); not kept"),
              std::string::npos)
        << wrong.error_output;
    EXPECT_FALSE(fs::exists(folder_ / "OUT" / "IN" / "A.TXT"));
    // One byte changed after sealing: nothing is extracted.
    std::string sealed = e2e::read_text_file((folder_ / "SEALED.KOV").string());
    // Flipping one bit changes the byte whatever its value was, and the file keeps its length. The
    // right password is given below, so the refusal has to come from the seal and not from a
    // failed decryption.
    sealed[sealed.size() / 2] ^= 1;
    e2e::write_binary_file((folder_ / "CHANGED.KOV").string(), sealed);
    fs::remove_all(folder_ / "OUT");
    fs::create_directories(folder_ / "OUT");
    RunResult changed = kovpack({"extract", "-C", "OUT", "-g", "secret", "CHANGED.KOV"});
    EXPECT_EQ(changed.exit_code, 2);
    EXPECT_NE(changed.error_output.find("the security envelope does not match"), std::string::npos);
    EXPECT_TRUE(files_below(folder_ / "OUT").empty());
}

// "-g -" keeps the password off the command line: read from standard input here,
// since it is not a terminal; nothing to read is an error and writes nothing.
TEST_F(Kovpack, PasswordAskedForWithADash)
{
    // Like kovpack(), but with text for the program's standard input, which kovpack() leaves
    // empty.
    auto run = [&](const std::vector<std::string> &args, const std::string &input) {
        return e2e::run_program(KOVPACK, args, folder_.string(), input);
    };
    ASSERT_EQ(run({"create", "-g", "-", "ASKED.KOV", "IN"}, "secret\n").exit_code, 0);
    // Giving the same password directly shows that the newline typed after it did not become part
    // of it. The next run does the same for a CR LF ending.
    EXPECT_EQ(kovpack({"test", "-g", "secret", "ASKED.KOV"}).exit_code, 0);
    EXPECT_EQ(run({"test", "-g", "-", "ASKED.KOV"}, "secret\r\n").exit_code, 0);
    EXPECT_EQ(run({"test", "-g", "-", "ASKED.KOV"}, "wrong\n").exit_code, 2);
    // Empty input is an immediate end of file, not an empty password, and has to stop the create
    // before NONE.KOV appears.
    RunResult nothing = run({"create", "-g", "-", "NONE.KOV", "IN"}, "");
    EXPECT_EQ(nothing.exit_code, 2);
    EXPECT_NE(nothing.error_output.find("no password could be read"), std::string::npos) << nothing.error_output;
    EXPECT_FALSE(fs::exists(folder_ / "NONE.KOV"));
}

TEST_F(Kovpack, VolumeSetsExtractWholeMembers)
{
    // NOISE.BIN's 70000 bytes cannot fit into two volumes of 30000, so it has to run across at
    // least three files, and extracting it means joining its pieces again.
    ASSERT_EQ(kovpack({"create", "-m", "0", "--volume-size", "30000", "SET.KOV", "IN"}).exit_code, 0);
    ASSERT_TRUE(fs::exists(folder_ / "SET.K02"));
    fs::create_directories(folder_ / "OUT");
    RunResult extract = kovpack({"extract", "-C", "OUT", "SET.KOV"});
    EXPECT_EQ(extract.exit_code, 0) << extract.error_output;
    EXPECT_EQ(files_below(folder_ / "OUT" / "IN"), files_below(folder_ / "IN"));
    // A volume missing in the middle: the member it cuts is not kept.
    fs::remove(folder_ / "SET.K02");
    // The first extraction left a whole NOISE.BIN here. It has to go, or the last check would find
    // that copy and not the result of the broken set.
    fs::remove_all(folder_ / "OUT");
    fs::create_directories(folder_ / "OUT");
    RunResult cut = kovpack({"extract", "-C", "OUT", "SET.KOV"});
    EXPECT_EQ(cut.exit_code, 2);
    EXPECT_NE(cut.error_output.find("the set continues in SET.K02"), std::string::npos) << cut.error_output;
    EXPECT_FALSE(fs::exists(folder_ / "OUT" / "IN" / "SUB" / "NOISE.BIN"));
}

}  // namespace
