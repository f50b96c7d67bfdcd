// critical_error_test.cpp -- the critical-error routine against the scripted INT 21h:
// its messages, its question and answers, and that it calls nothing but DOS's
// console functions (01h-0Ch) while it runs.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "console/critical_error.h"
#include "scripted_dos.h"

// The full self-extractor's modules under test.
using namespace full;

using namespace scripted;

// The real installer sets the INT 24h vector; here it only notes the routine.
namespace {
CriticalAnswer (*installed_routine)(const CriticalError &) = nullptr;
}
bool install_critical_error_routine(CriticalAnswer (*routine)(const CriticalError &))
{
    installed_routine = routine;
    return true;
}

namespace {

constexpr uint16_t console_device = 0x80 | 0x01 | 0x02;  // character device, console in and out
constexpr uint16_t null_device = 0x80 | 0x04;
constexpr uint16_t disk_file = 0x0002;                    // a file on C:
constexpr uint16_t key_ready = 0x0BFF, no_key = 0x0B00;

CriticalError disk_error(uint8_t error_class, uint8_t drive, uint8_t code)
{
    CriticalError e{};
    e.error_class = error_class;
    e.drive = drive;
    e.error_code = code;
    return e;
}

CriticalError device_error(uint8_t code, uint16_t attributes, const char *name)
{
    CriticalError e{};
    e.error_class = 0x80 | 0x01;
    e.error_code = code;
    e.device_attributes = attributes;
    std::memcpy(e.device_name, name, 8);
    e.device_name[8] = '\0';
    return e;
}

// The steps that print text through 02h, one character each.
void expect_printed(std::vector<Step> &steps, const std::string &text)
{
    for (char c : text)
        steps.push_back({0x0200, [c](Registers &r) { EXPECT_EQ(char(r.dx), c) << "in \"" << c << "\""; }});
}

// The question, the key read (0Ch with 08h) and its echo.
void expect_question(std::vector<Step> &steps, char key)
{
    expect_printed(steps, "OK to retry (y/n)? ");
    steps.push_back({0x0C08, result_ax(uint8_t(key))});
    expect_printed(steps, std::string(1, key) + "\r\n");
}

// What the routine printed, from the log of 02h calls.
std::string printed()
{
    std::string text;
    for (const Call &c : calls())
        if ((c.entry.ax >> 8) == 0x02)
            text += char(c.entry.dx);
    return text;
}

void expect_console_functions_only()
{
    for (const Call &c : calls()) {
        uint8_t function = uint8_t(c.entry.ax >> 8);
        EXPECT_TRUE(function >= 0x01 && function <= 0x0C) << "function " << std::hex << int(function);
    }
}

TEST(CriticalError, InstallingNotesStandardInputOutsideTheRoutine)
{
    start(5, 0, {{0x4400, [](Registers &r) { r.dx = null_device; }}});
    install_critical_error_handler();
    expect_done();
    EXPECT_EQ(standard_input_info, null_device);
    EXPECT_EQ(installed_routine, &on_critical_error);
}

TEST(CriticalError, Messages)
{
    struct Case {
        CriticalError error;
        const char *message;
    } cases[] = {
        {disk_error(0x01, 0, 0), "\r\nWrite protect error writing drive A\r\n"},
        {disk_error(0x00, 2, 2), "\r\nNot ready reading drive C\r\n"},
        {disk_error(0x1A, 1, 4), "\r\nData error! (CRC) reading drive B\r\n"},  // only bit 0 tells writing
        {disk_error(0x01, 0, 12), "\r\nGeneral failure writing drive A\r\n"},
        {disk_error(0x00, 0, 13), "\r\nInternal error reading drive A\r\n"},
        {disk_error(0x00, 0, 0xFF), "\r\nInternal error reading drive A\r\n"},  // above 13
        {device_error(9, 0x8000, "PRN     "), "\r\nPrinter out of paper writing device PRN     \r\n"},
        {device_error(10, 0xC040, "AUX1    "), "\r\nWrite fault writing device AUX1    \r\n"},
        {device_error(7, 0x0000, "\x01\0\0\0\0\0\0\0"), "\r\nCritical device error\r\n"},  // a block device
    };
    for (const Case &c : cases) {
        std::vector<Step> steps;
        expect_printed(steps, c.message);
        expect_question(steps, 'y');
        start(5, 0, steps);
        standard_input_info = console_device;
        EXPECT_EQ(on_critical_error(c.error), critical_retry) << c.message;
        expect_done();
        EXPECT_EQ(printed(), std::string(c.message) + "OK to retry (y/n)? y\r\n");
        expect_console_functions_only();
    }
}

TEST(CriticalError, Answers)
{
    struct Case {
        uint8_t major, minor;
        std::string keys;  // every key but the last asks again
        CriticalAnswer answer;
    } cases[] = {
        {5, 0, "y", critical_retry},
        {5, 0, "Y", critical_retry},
        {5, 0, "n", critical_fail},
        {3, 10, "N", critical_fail},   // fail exists from DOS 3.1 on
        {3, 0, "n", critical_abort},   // before, no becomes abort
        {2, 11, "n", critical_abort},
        {5, 0, "q", critical_quit},    // fail, then the run ends through the break routine
        {5, 0, "Q", critical_quit},
        {3, 10, "q", critical_quit},
        {3, 0, "q", critical_abort},   // without fail, DOS ends the program itself
        {5, 0, "asgcASGCx \r1y", critical_retry},  // the other answer letters are not taken
    };
    for (const Case &c : cases) {
        std::vector<Step> steps;
        expect_printed(steps, "\r\nNot ready reading drive A\r\n");
        for (char key : c.keys)
            expect_question(steps, key);
        start(c.major, c.minor, steps);
        standard_input_info = console_device;
        EXPECT_EQ(on_critical_error(disk_error(0x00, 0, 2)), c.answer) << c.keys << " on DOS " << int(c.major);
        expect_done();
    }
}

// No answer can come: the run ends as on Q (quit from DOS 3.1 on, abort before).
TEST(CriticalError, QuitsWithoutAskingWhenInputCannotAnswer)
{
    // The NUL device: no key can ever come.
    std::vector<Step> steps;
    expect_printed(steps, "\r\nNot ready reading drive A\r\n");
    start(5, 0, steps);
    standard_input_info = null_device;
    EXPECT_EQ(on_critical_error(disk_error(0x00, 0, 2)), critical_quit);
    expect_done();

    steps.clear();
    expect_printed(steps, "\r\nNot ready reading drive A\r\n");
    start(3, 0, steps);
    standard_input_info = null_device;
    EXPECT_EQ(on_critical_error(disk_error(0x00, 0, 2)), critical_abort);
    expect_done();

    // A redirected file at its end (0Bh: nothing waiting).
    steps.clear();
    expect_printed(steps, "\r\nNot ready reading drive A\r\n");
    steps.push_back({0x0B00, result_ax(no_key)});
    start(5, 0, steps);
    standard_input_info = disk_file;
    EXPECT_EQ(on_critical_error(disk_error(0x00, 0, 2)), critical_quit);
    expect_done();
    expect_console_functions_only();
}

TEST(CriticalError, ARedirectedFileAnswersUntilItsEnd)
{
    // The check comes before every key: one wrong key, then the file is at its end.
    std::vector<Step> steps;
    expect_printed(steps, "\r\nSeek error writing drive B\r\n");
    steps.push_back({0x0B00, result_ax(key_ready)});
    expect_question(steps, 'x');
    steps.push_back({0x0B00, result_ax(no_key)});
    start(5, 0, steps);
    standard_input_info = disk_file;
    EXPECT_EQ(on_critical_error(disk_error(0x01, 1, 6)), critical_quit);
    expect_done();

    // A file that still holds the answer supplies it.
    steps.clear();
    expect_printed(steps, "\r\nSeek error writing drive B\r\n");
    steps.push_back({0x0B00, result_ax(key_ready)});
    expect_question(steps, 'n');
    start(6, 22, steps);
    standard_input_info = disk_file;
    EXPECT_EQ(on_critical_error(disk_error(0x01, 1, 6)), critical_fail);
    expect_done();
    expect_console_functions_only();
}

TEST(CheckConsoleInput, DeviceInformation)
{
    struct Case {
        uint16_t info;
        bool answers;
    } cases[] = {
        {console_device, true},
        {0x80, true},          // another character device (AUX)
        {null_device, false},
        {0x80 | 0x04 | 0x20, false},
    };
    for (const Case &c : cases) {
        start(5, 0, {});
        standard_input_info = c.info;
        EXPECT_EQ(check_console_input(), c.answers) << std::hex << c.info;
        expect_done();  // a device is known from the start-up: no call
    }
}

}  // namespace
