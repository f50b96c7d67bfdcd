// freedos_devices_test.cpp -- what only a real DOS shows, under the FreeDOS kernel in
// QEMU: critical errors from diskette drives and their answers, and Ctrl-Break
// typed through the QEMU monitor.
//
// Each case boots its own machine with SFX.EXE in C:\RUN and runs it once, its
// standard output on COM1 (a device, so that the critical-error routine's direct
// output and the program's own come in the order they were made), its standard
// input from a file or from the keyboard.
#include <filesystem>
#include <functional>
#include <iostream>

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
    // Monitor work while the program runs (machine, what COM1 has shown so far).
    std::function<void(FreedosMachine &)> during;
    int timeout_seconds = 60;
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
    Scenario s{.name = name, .archive = c.archive};
    prepare_work_folder(s, run.c_drive / "RUN", read_text_file(KOVSFXV_DOS), FileRules{.on_disk = [](const std::string &p) {
                            return fs::path(p);
                        }});
    write_binary_file((run.c_drive / "IN.TXT").string(), with_crlf(c.input));
    std::string command = "SFX.EXE";
    for (const std::string &arg : c.args)
        command += " " + arg;
    command += c.from_keyboard ? " > COM1\n" : " < C:\\IN.TXT > COM1\n";
    FreedosMachine machine(base / "machine");
    FreedosSetup setup{.hard_disk = run.c_drive,
                       .autoexec = "C:\nCD \\RUN\n" + command + exit_chain(),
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

// The program's own lines (LF line ends) as a device shows them.
std::string shown(const std::string &lines) { return with_crlf(replace_all(lines, "@SFX@", sfx_path)); }

// README.TXT extracted to B:\ under -y.
DeviceCase to_diskette(Diskette diskette, const std::string &input)
{
    return DeviceCase{.archive = archive_of({stored_member("README.TXT", readme)}),
                      .args = {"-y", "B:\\"},
                      .input = input,
                      .diskette = diskette};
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
                     critical(write_protected, "n") + cannot_open, 1}),
    [](const testing::TestParamInfo<AnsweredCase> &info) { return info.param.name; });

}  // namespace
