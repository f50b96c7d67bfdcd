// freedos_devices_test.cpp -- what only a real DOS shows, under the FreeDOS kernel in
// QEMU: critical errors from diskette drives and their answers, and Ctrl-Break
// typed through the QEMU monitor.
//
// Each case boots its own machine with SFX.EXE in C:\RUN and runs it once, its
// standard output on COM1 (a device, so that the critical-error routine's direct
// output and the program's own come in the order they were made), its standard
// input from a file or from the keyboard.
#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "expected_text.h"
#include "fixtures.h"
#include "freedos_run.h"
#include "host_run.h"
#include "scenario.h"
#include "scenario_files.h"

namespace fs = std::filesystem;
using namespace e2e;
using kov::Bytes;
using kov::stored_member;
using kov::to_bytes;

namespace {

struct DeviceRun {
    bool ran = false;
    std::string error;
    std::string output;  // COM1
    int exit_code = -1;
    fs::path c_drive, b_drive;  // the trees DOS left
};

struct DeviceCase {
    Bytes archive;
    std::vector<std::string> args;
    std::string input;        // CR LF line ends are added; ignored when from_keyboard
    bool from_keyboard = false;
    Diskette diskette = Diskette::none;
    // Monitor work while the program runs.
    std::function<void(FreedosMachine &)> during;
    int timeout_seconds = 60;
    std::vector<SetupFile> setup;  // beside SFX.EXE
    Program program = Program::full;
    std::string dos_version;  // what DOS reports, when not its own 7.10
};

std::string exit_chain()
{
    std::string chain;
    for (int level = 1; level <= dos_exit_code_limit; ++level)
        chain += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) + " > C:\\E" +
                 std::to_string(level) + "\n";
    return chain;
}

DeviceRun run_case(const std::string &name, const DeviceCase &c)
{
    DeviceRun run;
    fs::path base = fs::path(E2E_WORK_DIR) / "freedos-devices" / name;
    std::error_code ignored;
    fs::remove_all(base, ignored);
    run.c_drive = base / "C";
    run.b_drive = base / "B";
    fs::create_directories(run.b_drive);
    Scenario s{.name = name, .archive = c.archive, .setup = c.setup};
    prepare_work_folder(s, run.c_drive / "RUN", read_text_file(c.program == Program::full ? KOVSFXV_DOS : KOVSFX_DOS),
                        FileRules{.on_disk = [](const std::string &p) { return fs::path(p); }, .attributes = true});
    write_binary_file((run.c_drive / "IN.TXT").string(), with_crlf(c.input));
    std::string command = "SFX.EXE";
    for (const std::string &arg : c.args)
        command += " " + arg;
    command += c.from_keyboard ? " > COM1\n" : " < C:\\IN.TXT > COM1\n";
    FreedosMachine machine(base / "machine");
    FreedosSetup setup{.hard_disk = run.c_drive,
                       .autoexec = "C:\nCD \\RUN\n" + command + exit_chain(),
                       .dos_version = c.dos_version,
                       .diskette = c.diskette,
                       .diskette_folder = run.b_drive,
                       .timeout_seconds = c.timeout_seconds};
    if (!machine.boot(setup, run.error))
        return run;
    if (c.during)
        c.during(machine);
    run.ran = machine.finish(run.error);
    run.output = machine.serial_output();
    run.exit_code = 0;
    for (int level = 1; level <= dos_exit_code_limit; ++level)
        if (!read_text_file((run.c_drive / ("E" + std::to_string(level))).string()).empty())
            run.exit_code = level;
    return run;
}

const Bytes readme = to_bytes("Hello, world\n");
const std::string sfx_path = "C:\\RUN\\SFX.EXE";
// How long a case waits for the program to show a text (a boot takes about a second).
constexpr int wait_ms = 30000;

// The program's own lines (LF line ends) as a device shows them.
std::string shown(const std::string &lines) { return with_crlf(replace_all(lines, "@SFX@", sfx_path)); }

// README.TXT extracted to B:\ under -y.
DeviceCase to_diskette(Diskette diskette, const std::string &input, const std::string &dos_version = "")
{
    return DeviceCase{.archive = archive_of({stored_member("README.TXT", readme)}),
                      .args = {"-y", "B:\\"},
                      .input = input,
                      .diskette = diskette,
                      .dos_version = dos_version};
}

// The critical-error routine's own text: CR LF as it is written, the answer echoed.
std::string critical(const std::string &message, const std::string &answers)
{
    std::string text = "\r\n" + message + "\r\n";
    for (char key : answers)
        text += std::string("OK to retry (y/n)? ") + key + "\r\n";
    return text;
}

const std::string empty_drive = "General failure reading drive B";  // FreeDOS's code for no medium
const std::string write_protected = "Write protect error writing drive B";
const std::string break_signaled = shown("\nBreak signaled!\n");
const std::string cannot_open = shown("Can't open B:\\README.TXT\nSkipped README.TXT\n    0 file(s)\n\nFound     2 error(s)!\n");

struct AnsweredCase {
    std::string name;
    DeviceCase run;
    std::string after_processing;
    int exit_code;
};

void PrintTo(const AnsweredCase &c, std::ostream *out) { *out << c.name; }

class FreedosCriticalError : public testing::TestWithParam<AnsweredCase> {};

// Answers from a redirected file: N fails the call, Q ends the run as Ctrl-Break
// does, and a file at its end answers as Q, without the question.
TEST_P(FreedosCriticalError, AnsweredFromAFile)
{
    const AnsweredCase &c = GetParam();
    DeviceRun run = run_case(c.name, c.run);
    ASSERT_TRUE(run.ran) << run.error;
    EXPECT_EQ(run.output, shown(standard_processing()) + c.after_processing);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_FALSE(fs::exists(run.c_drive / "RUN" / "README.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreedosCriticalError,
    testing::Values(
        AnsweredCase{"empty_drive_quit", to_diskette(Diskette::empty_drive, "q\n"),
                     critical(empty_drive, "q") + break_signaled, 11},
        AnsweredCase{"empty_drive_no", to_diskette(Diskette::empty_drive, "n\n"),
                     critical(empty_drive, "n") + cannot_open, 1},
        AnsweredCase{"empty_drive_other_keys_ask_again", to_diskette(Diskette::empty_drive, "asgc\n"),
                     critical(empty_drive, "asgc\r\n") + break_signaled, 11},
        AnsweredCase{"empty_drive_input_at_its_end", to_diskette(Diskette::empty_drive, ""),
                     critical(empty_drive, "") + break_signaled, 11},
        AnsweredCase{"write_protected_quit", to_diskette(Diskette::write_protected, "q\n"),
                     critical(write_protected, "q") + break_signaled, 11},
        AnsweredCase{"write_protected_no", to_diskette(Diskette::write_protected, "n\n"),
                     critical(write_protected, "n") + cannot_open, 1},
        AnsweredCase{"write_protected_no_on_dos_3_10", to_diskette(Diskette::write_protected, "n\n", "3.10"),
                     critical(write_protected, "n") + cannot_open, 1},
        // Fail exists from DOS 3.1 on (FreeDOS told VERSION=3.00 hangs once it has
        // aborted a program, so the answers before 3.1 are left to the unit tests).
        AnsweredCase{"write_protected_quit_on_dos_3_10", to_diskette(Diskette::write_protected, "q\n", "3.10"),
                     critical(write_protected, "q") + break_signaled, 11}),
    [](const testing::TestParamInfo<AnsweredCase> &info) { return info.param.name; });

// A key typed on the machine's keyboard.
void type_key(FreedosMachine &machine, const std::string &key) { machine.monitor("sendkey " + key); }

// The medium is put right while the question waits, then Y retries: the call goes
// through and the member is extracted.
struct RetriedCase {
    std::string name;
    Diskette diskette;
    std::string message;
};

void PrintTo(const RetriedCase &c, std::ostream *out) { *out << c.name; }

class FreedosRetry : public testing::TestWithParam<RetriedCase> {};

TEST_P(FreedosRetry, AnsweredYesOnceTheMediumIsFixed)
{
    const RetriedCase &c = GetParam();
    fs::path fixed_folder = fs::path(E2E_WORK_DIR) / "freedos-devices" / (c.name + "-new");
    std::string fixed_image;
    DeviceCase run_case_spec = to_diskette(c.diskette, "");
    run_case_spec.from_keyboard = true;
    bool asked = false;
    run_case_spec.during = [&](FreedosMachine &machine) {
        asked = machine.wait_for_serial("OK to retry (y/n)? ", wait_ms);
        if (!asked)
            return;
        std::string error;
        if (c.diskette == Diskette::empty_drive) {
            fs::create_directories(fixed_folder);
            ASSERT_TRUE(machine.make_diskette_image("new.img", fixed_folder, fixed_image, error)) << error;
            machine.monitor("change floppy1 " + fixed_image + " raw");
        } else {
            fixed_image = machine.diskette_image();
            machine.monitor("change floppy1 " + fixed_image + " raw read-write");
        }
        type_key(machine, "y");
    };
    DeviceRun run = run_case(c.name, run_case_spec);
    ASSERT_TRUE(asked) << "no question; output:\n" << run.output;
    ASSERT_TRUE(run.ran) << run.error << "\n" << run.output;
    EXPECT_EQ(run.output, shown(standard_processing()) + critical(c.message, "y") +
                              shown(extracting("README.TXT", "B:\\README.TXT") + stored_progress() + ok() +
                                    "    1 file(s)\n"));
    EXPECT_EQ(run.exit_code, 0);
    fs::path back = fs::path(E2E_WORK_DIR) / "freedos-devices" / (c.name + "-back");
    std::string error;
    ASSERT_TRUE(read_tree_back(DiskImage{fixed_image}, back, error)) << error;
    EXPECT_EQ(read_text_file((back / "README.TXT").string()), as_string(readme));
}

INSTANTIATE_TEST_SUITE_P(Table, FreedosRetry,
                         testing::Values(RetriedCase{"diskette_inserted", Diskette::empty_drive, empty_drive},
                                         RetriedCase{"write_protection_removed", Diskette::write_protected,
                                                     write_protected}),
                         [](const testing::TestParamInfo<RetriedCase> &info) { return info.param.name; });

// Bytes that do not compress, so that a member of them takes a while to write.
// Ctrl-Break typed once the program has shown wait_for: the run ends with "Break
// signaled!" (KOVSFXV: exit code 11, KOVSFX: 1); a member cut short is deleted
// unless -r keeps it.
struct BreakCase {
    std::string name;
    DeviceCase run;
    std::string wait_for;
    std::string before_break;  // the output up to the break (LF line ends)
    bool progress_between;     // percentages may come between before_break and the break
    int exit_code;
    std::string file;           // the file in C:\RUN to look at afterwards
    std::optional<std::string> content;  // its content; none: absent (or partial, see below)
    bool partial_kept = false;  // it is there, the first part of the member
};

void PrintTo(const BreakCase &c, std::ostream *out) { *out << c.name; }

const Bytes big_member = to_bytes(noise(4 << 20, 1));

DeviceCase long_member(Program program, std::vector<std::string> args)
{
    return DeviceCase{.archive = archive_of({stored_member("BIG.DAT", big_member)}),
                      .args = std::move(args),
                      .from_keyboard = true,
                      .program = program};
}

DeviceCase question()
{
    return DeviceCase{.archive = archive_of({stored_member("README.TXT", readme)}),
                      .from_keyboard = true,
                      .setup = {{.path = "README.TXT", .content = to_bytes("old\n")}}};
}

class FreedosBreak : public testing::TestWithParam<BreakCase> {};

TEST_P(FreedosBreak, EndsTheRun)
{
    const BreakCase &c = GetParam();
    DeviceCase spec = c.run;
    bool seen = false;
    spec.during = [&](FreedosMachine &machine) {
        seen = machine.wait_for_serial(c.wait_for, wait_ms);
        if (seen)
            type_key(machine, "ctrl-pause");
    };
    DeviceRun run = run_case(c.name, spec);
    ASSERT_TRUE(seen) << "never showed " << c.wait_for << "; output:\n" << run.output;
    ASSERT_TRUE(run.ran) << run.error << "\n" << run.output;
    std::string before = shown(c.before_break);
    ASSERT_GE(run.output.size(), before.size() + break_signaled.size()) << run.output;
    EXPECT_EQ(run.output.substr(0, before.size()), before);
    EXPECT_EQ(run.output.substr(run.output.size() - break_signaled.size()), break_signaled);
    std::string between =
        run.output.substr(before.size(), run.output.size() - before.size() - break_signaled.size());
    // DOS echoes the break as "^C" (and a line end) when it notices it inside a console
    // call, which depends on where the key lands; that echo is DOS's, not the program's.
    for (const std::string echo : {"^C\r\n", "^C"}) {
        if (between.size() >= echo.size() && between.compare(between.size() - echo.size(), echo.size(), echo) == 0) {
            between.erase(between.size() - echo.size());
            break;
        }
    }
    if (c.progress_between)
        EXPECT_EQ(between.find_first_not_of(" 0123456789%\b"), std::string::npos) << "between: " << between;
    else
        EXPECT_EQ(between, "");
    EXPECT_EQ(run.exit_code, c.exit_code);
    fs::path left = run.c_drive / "RUN" / c.file;
    if (c.content) {
        EXPECT_EQ(read_text_file(left.string()), *c.content);
    } else if (!c.partial_kept) {
        EXPECT_FALSE(fs::exists(left)) << "a partial file was left";
    } else {
        ASSERT_TRUE(fs::exists(left));
        EXPECT_LT(fs::file_size(left), big_member.size());
        std::string kept = read_text_file(left.string());
        EXPECT_EQ(kept, as_string(big_member).substr(0, kept.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreedosBreak,
    testing::Values(
        BreakCase{"during_a_long_member", long_member(Program::full, {"-y"}), "Extracting",
                  standard_processing() + "Extracting BIG.DAT  ", true, 11, "BIG.DAT"},
        BreakCase{"during_a_long_member_kept_with_r", long_member(Program::full, {"-y", "-r"}), "Extracting",
                  standard_processing() + "Extracting BIG.DAT  ", true, 11, "BIG.DAT", std::nullopt, true},
        BreakCase{"during_a_question", question(), "Continue extraction? ",
                  standard_processing() + "Continue extraction? ", false, 11, "README.TXT", "old\n"},
        BreakCase{"compact_during_a_long_member", long_member(Program::compact, {"-y"}), "Extracting",
                  compact_processing(standard_stamp) + "Extracting BIG.DAT, ", true, 1, "BIG.DAT"}),
    [](const testing::TestParamInfo<BreakCase> &info) { return info.param.name; });

// One answer typed at the keyboard once COM1 has shown the question that many times,
// after a monitor command (changing the diskette) when one is given.
struct Step {
    std::string question;
    size_t times;
    std::string monitor_command;
    std::string answer;  // typed, then Enter
};

// The steps done, in order, until one's question does not come.
size_t follow_steps(FreedosMachine &machine, const std::vector<Step> &steps)
{
    size_t done = 0;
    for (const Step &step : steps) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        size_t shown_times = 0;
        while (shown_times < step.times && std::chrono::steady_clock::now() < deadline) {
            std::string so_far = machine.serial_output();
            shown_times = 0;
            for (size_t at = so_far.find(step.question); at != std::string::npos; at = so_far.find(step.question, at + 1))
                ++shown_times;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (shown_times < step.times)
            break;
        if (!step.monitor_command.empty()) {
            machine.monitor(step.monitor_command);
            // SeaBIOS reports no change line: DOS takes a diskette it read in the last
            // two seconds to be the same one, and a person takes longer to swap it.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        }
        for (char key : step.answer)
            type_key(machine, std::string(1, key));
        type_key(machine, "ret");
        ++done;
    }
    return done;
}

// The diskette holding the archive is taken out while a member is extracted from it:
// Q to the critical error ends the run as Ctrl-Break does and deletes the member's
// partly written file.
TEST(FreedosCriticalErrorDuringAMember, QuitDeletesThePartialFile)
{
    fs::path base = fs::path(E2E_WORK_DIR) / "freedos-devices" / "medium_taken_out";
    std::error_code ignored;
    fs::remove_all(base, ignored);
    fs::path diskette = base / "B", c_drive = base / "C";
    Scenario s{.name = "medium_taken_out", .archive = archive_of({stored_member("BIG.DAT", to_bytes(noise(1 << 20, 1)))})};
    prepare_work_folder(s, diskette, read_text_file(KOVSFXV_DOS), FileRules{.on_disk = [](const std::string &p) {
                            return fs::path(p);
                        }});
    fs::create_directories(c_drive);
    write_binary_file((c_drive / "BIG.DAT").string(), "old\r\n");
    FreedosMachine machine(base / "machine");
    FreedosSetup setup{.hard_disk = c_drive,
                       .autoexec = "C:\nB:\nSFX.EXE C:\\ > COM1\n" + exit_chain(),
                       .diskette = Diskette::inserted,
                       .diskette_folder = diskette};
    std::string error;
    ASSERT_TRUE(machine.boot(setup, error)) << error;
    // Once it asks before overwriting the old BIG.DAT, its data is still to be read.
    std::vector<Step> steps = {{"Continue extraction? ", 1, "", "y"},
                               {"Overwrite? ", 1, "eject -f floppy1", "y"}};
    size_t done = follow_steps(machine, steps);
    bool asked = done == steps.size() && machine.wait_for_serial("OK to retry (y/n)? ", wait_ms);
    if (asked)
        type_key(machine, "q");
    bool ran = machine.finish(error);
    std::string output = machine.serial_output();
    ASSERT_TRUE(asked) << output;
    ASSERT_TRUE(ran) << error << "\n" << output;
    EXPECT_NE(output.find("Extracting BIG.DAT"), std::string::npos) << output;
    std::string tail = critical(empty_drive, "q") + break_signaled;
    ASSERT_GE(output.size(), tail.size());
    EXPECT_EQ(output.substr(output.size() - tail.size()), tail) << output;
    EXPECT_FALSE(fs::exists(c_drive / "BIG.DAT")) << "the partial file was left";
    EXPECT_FALSE(read_text_file((c_drive / "E11").string()).empty()) << "exit code not 11";
    EXPECT_TRUE(read_text_file((c_drive / "E12").string()).empty()) << "exit code above 11";
}

// A set made by kovpack --volume-size 1440K --disk-images, each volume on its own
// image, started from B: and answered from the keyboard; each next diskette goes in
// through the monitor's change. An empty diskette put in first is refused ("Can't open") and the
// question comes again.
TEST(FreedosDisketteSet, InstallsBySwappingDiskettes)
{
    fs::path base = fs::path(E2E_WORK_DIR) / "freedos-devices" / "diskette_set";
    std::error_code ignored;
    fs::remove_all(base, ignored);
    fs::path source = base / "SOURCE", set = base / "SET", c_drive = base / "C";
    const Bytes data = to_bytes(noise(2200 * 1024, 1)), notes = to_bytes("notes\n");
    fs::create_directories(source / "IN");
    write_binary_file((source / "IN" / "DATA.BIN").string(), as_string(data));
    write_binary_file((source / "IN" / "NOTES.TXT").string(), as_string(notes));
    fs::create_directories(set);
    fs::create_directories(c_drive);
    RunResult made = run_program(KOVPACK, {"create", "--volume-size", "1440K", "--disk-images", "../../DISKS",
                                           "--volume-label", "KOV SET", "--sfx", "dos", "../../SET/SETUP.EXE",
                                           "DATA.BIN", "NOTES.TXT"},
                                 (source / "IN").string(), "");
    ASSERT_EQ(made.exit_code, 0) << made.error_output;
    ASSERT_TRUE(fs::exists(set / "SETUP.E01"));
    ASSERT_FALSE(fs::exists(set / "SETUP.E02"));
    ASSERT_FALSE(fs::exists(base / "DISKS" / "DISK3.IMG"));
    // The same inputs give the same images.
    fs::create_directories(base / "AGAIN");
    RunResult again = run_program(KOVPACK, {"create", "--volume-size", "1440K", "--disk-images", "../../AGAIN",
                                            "--volume-label", "KOV SET", "--sfx", "dos", "../../AGAIN/SETUP.EXE",
                                            "DATA.BIN", "NOTES.TXT"},
                                  (source / "IN").string(), "");
    ASSERT_EQ(again.exit_code, 0) << again.error_output;
    for (const char *disk : {"DISK1.IMG", "DISK2.IMG"})
        EXPECT_TRUE(read_text_file((base / "DISKS" / disk).string()) == read_text_file((base / "AGAIN" / disk).string()))
            << disk;

    // The diskettes are kovpack's own images.
    FreedosMachine machine(base / "machine");
    std::vector<std::string> images;
    for (int disk = 1; disk <= 2; ++disk) {
        fs::path image = base / "DISKS" / ("DISK" + std::to_string(disk) + ".IMG");
        images.push_back(image.string());
        EXPECT_EQ(fs::file_size(image), 1474560u);
    }
    std::string blank, error;
    fs::create_directories(base / "BLANK");
    ASSERT_TRUE(machine.make_diskette_image("BLANK.IMG", base / "BLANK", blank, error)) << error;
    FreedosSetup setup{.hard_disk = c_drive,
                       .autoexec = "C:\nB:\nSETUP.EXE C:\\ > COM1\n" + exit_chain(),
                       .diskette = Diskette::inserted,
                       .diskette_image = images[0]};
    ASSERT_TRUE(machine.boot(setup, error)) << error;
    const std::string next = "Insert diskette with next volume (2).  Enter \"Y\" when ready: ";
    std::vector<Step> steps = {{"Continue extraction? ", 1, "", "y"}, {next, 1, "change floppy1 " + blank + " raw", "y"},
                               {next, 2, "change floppy1 " + images[1] + " raw", "y"}};
    size_t done = follow_steps(machine, steps);
    bool ran = machine.finish(error);
    std::string output = machine.serial_output();
    ASSERT_EQ(done, steps.size()) << output;
    ASSERT_TRUE(ran) << error << "\n" << output;
    EXPECT_NE(output.find("Can't open B:\\SETUP.E01\r\n\a"), std::string::npos) << output;
    EXPECT_EQ(read_text_file((c_drive / "DATA.BIN").string()), as_string(data)) << output;
    EXPECT_EQ(read_text_file((c_drive / "NOTES.TXT").string()), as_string(notes));
    EXPECT_TRUE(read_text_file((c_drive / "E1").string()).empty()) << "exit code not 0:\n" << output;
}

}  // namespace
