// driver_test.cpp -- exit codes of fatal messages and the banner's program name.
#include <string>

#include <gtest/gtest.h>

#include "archive/header_reader.h"
#include "dos/format.h"
#include "dos/text.h"
#include "full/driver.h"
#include "full/run_state.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

// Checks a table of fatal kinds against their exit codes, the rule that the first exit code set is
// kept, and the banner's text. The last two go through the globals run and archive_path, so those
// tests set what they need first and clear it again at the end.
TEST(ExitCodeOf, EachKindOfFatalMessage)
{
    const struct {
        Fatal kind;
        uint16_t code;
    } cases[] = {
        {Fatal::failure, 2},        {Fatal::header_crc, 3},       {Fatal::disk_full, 5},
        {Fatal::cannot_open, 6},    {Fatal::bad_command_line, 7}, {Fatal::out_of_memory, 8},
        {Fatal::not_an_archive, 9},
    };
    for (const auto &c : cases)
        EXPECT_EQ(exit_code_of(c.kind), c.code) << int(c.kind);
}

TEST(ExitCode, FirstReasonWins)
{
    run.exit_code = 0;
    set_exit_code(3);
    set_exit_code(2);
    EXPECT_EQ(run.exit_code, 3);
    run.exit_code = 0;
}

TEST(Banner, ProgramNameAndOnce)
{
    const struct {
        const char *path, *name;
    } cases[] = {
        {"C:\\GAMES\\SETUP.EXE", "SETUP.EXE"},
        {"/opt/kov/setup", "setup"},
        {"A:SETUP.EXE", "A:SETUP.EXE"},  // only '\' and '/' separate
        {"SETUP.EXE", "SETUP.EXE"},
    };
    for (const auto &c : cases) {
        text_copy(archive_path, c.path, archive_path_size);
        // The flag is cleared for each case, or only the first path would print a banner. The
        // second show_banner call must then add nothing, as the expected text holds one banner.
        run.banner_shown = false;
        testing::internal::CaptureStdout();
        show_banner();
        show_banner();
        // The core's stream has its own buffer, so it is flushed before the captured text is
        // fetched.
        stream_flush(standard_output);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("KOVSFXV 2.60 - KOV Archive Self-Extractor. ") + c.name +
                      " -? for help.\n"
                      "Copyright (c) 1991-1997 KOV Software. All rights reserved. Nov 16 1997\n\n")
            << c.path;
    }
    archive_path[0] = '\0';
    run.banner_shown = false;
}

}  // namespace
