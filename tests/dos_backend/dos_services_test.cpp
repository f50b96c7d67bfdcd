// dos_services_test.cpp -- the DOS runtime's console, clock and handle calls at
// register level, against the scripted INT 21h.
#include <cstring>

#include <gtest/gtest.h>

#include "scripted_dos.h"

using namespace scripted;

namespace {

// 0Ah: DOS fills the count byte and the characters typed, ending with a CR.
std::function<void(Registers &)> typed(const char *text)
{
    // The returned function keeps only the pointer, so the text must outlive the call; the tests
    // pass string literals.
    return [text](Registers &r) {
        uint8_t *area = reinterpret_cast<uint8_t *>(r.dx);
        uint8_t length = uint8_t(std::strlen(text));
        area[1] = length;
        std::memcpy(area + 2, text, length);
        area[2 + length] = '\r';
    };
}

TEST(ConsoleLine, BufferedInputGivesTheLineWithoutItsCarriageReturn)
{
    // The room counts the CR, so a maximum of 4 takes three characters. A maximum of 200 is cut to
    // 128.
    struct Case {
        uint8_t max;
        const char *typed;
        const char *kept;
        uint8_t room;  // what DOS is told it may take, CR included
    } cases[] = {
        {80, "yes", "yes", 80},
        {80, "", "", 80},
        {4, "abc", "abc", 4},
        {200, "x", "x", 128},
    };
    for (const Case &c : cases) {
        uint8_t room = 0;
        start(5, 0, {{0x0A00, [&room, &c](Registers &r) {
                          room = reinterpret_cast<uint8_t *>(r.dx)[0];
                          typed(c.typed)(r);
                      }}});
        char line[200];
        // The filler makes a missing end zero show up in the string comparison.
        std::memset(line, '#', sizeof line);
        EXPECT_EQ(console_read_line(line, c.max), std::strlen(c.kept));
        EXPECT_STREQ(line, c.kept);
        EXPECT_EQ(room, c.room);
        expect_done();
    }
}

TEST(Console, KeyboardStatusAndReadWithoutEcho)
{
    // AL = FFh means a key is waiting, 00h none. The last 0Bh belongs to poll_keyboard, which only
    // makes the call.
    start(5, 0, {{0x0B00, result_ax(0x0BFF)}, {0x0B00, result_ax(0x0B00)}, {0x0700}, {0x0B00}});
    EXPECT_TRUE(key_waiting());
    EXPECT_FALSE(key_waiting());
    read_key_no_echo();
    poll_keyboard();
    expect_done();
}

TEST(Clock, TimeOfDayFromTheRegistersOf2Ch)
{
    // Each register holds two binary values: CX = 173Bh is 23 and 59, DX = 3B63h is 59 and 99.
    start(5, 0, {{0x2C00, [](Registers &r) { r.cx = 0x173B, r.dx = 0x3B63; }}});
    TimeOfDay now = time_of_day();
    EXPECT_EQ(now.hours, 23);
    EXPECT_EQ(now.minutes, 59);
    EXPECT_EQ(now.seconds, 59);
    EXPECT_EQ(now.hundredths, 99);
    expect_done();
}

TEST(Clock, SleepPollsTheClockAcrossMidnight)
{
    // 23:59:59.50, then 00:00:00.40 (0.9 s later), then 00:00:00.60 (1.1 s later).
    auto at = [](uint8_t h, uint8_t m, uint8_t s, uint8_t cs) {
        return Step{0x2C00, [=](Registers &r) { r.cx = uint16_t(h << 8 | m), r.dx = uint16_t(s << 8 | cs); }};
    };
    // The first reading is the start, the second shows no time gone. After midnight the difference
    // is negative and needs a day added: 0.40 - 86399.50 + 86400 = 0.90 s, still too short, so a
    // fourth reading ends the wait.
    start(5, 0, {at(23, 59, 59, 50), at(23, 59, 59, 50), at(0, 0, 0, 40), at(0, 0, 0, 60)});
    sleep_seconds(1);
    expect_done();
}

TEST(Handles, ReadDeviceInformationAndRedirect)
{
    start(5, 0,
          {{0x3F00, result_ax(2)}, {0x3F00, fail(6)}, {0x4400, [](Registers &r) { r.dx = 0x80D3; }}, {0x4400, fail(6)},
           {0x4600}});
    char buffer[4];
    EXPECT_EQ(handle_read(0, buffer, sizeof buffer), 2);
    EXPECT_EQ(calls()[0].entry.cx, 4u);
    EXPECT_EQ(handle_read(9, buffer, sizeof buffer), -1);
    // The device word must come back unsigned, as its top bit is set here. An error gives 0, which
    // looks like no device.
    EXPECT_EQ(handle_device_info(0), 0x80D3);
    EXPECT_EQ(handle_device_info(9), 0);
    EXPECT_TRUE(handle_redirect(1, 7));
    // For 46h, BX is the handle to copy and CX the one replaced, the reverse of the argument
    // order.
    EXPECT_EQ(calls()[4].entry.bx, 7u);
    EXPECT_EQ(calls()[4].entry.cx, 1u);
    expect_done();
}

}  // namespace
