// driver_test.cpp -- exit codes of fatal messages and the banner's program name.
#include <string>

#include <gtest/gtest.h>

#include "archive/header_reader.h"
#include "dos/format.h"
#include "dos/text.h"
#include "full/driver.h"

namespace {

TEST(ExitCodeForMessage, Table)
{
    const struct {
        const char *format;
        uint16_t code;
    } cases[] = {
        {"Header CRC error!", 3},
        {"Can't write file. Disk full?", 5},
        {"Can't open %s", 6},
        {"Invalid switch: %s", 7},
        {"Arg table overflow", 7},
        {"Password option missing", 7},
        {"Missing filename argument for %s", 7},
        {"Out of memory", 8},
        {"Out of near memory", 8},
        {"%s is not an KOV archive", 9},
        {"Bad header", 2},
        {"Can't read file or unexpected end of file", 2},
        {"Signal failed", 2},
        {"Invalid comment header", 2},
        {"Wrong encryption version", 2},
        {"Invalid multiple volume file sequence", 2},
        {"\n*** Damaged KOV-SECURED archive!", 2},
        {"Found %5d error(s)!", 2},
        {"Can't open", 2},  // the format text decides, not a prefix of it
    };
    for (const auto &c : cases)
        EXPECT_EQ(exit_code_for_message(c.format), c.code) << c.format;
}

TEST(ExitCode, FirstReasonWins)
{
    exit_code = 0;
    set_exit_code(3);
    set_exit_code(2);
    EXPECT_EQ(exit_code, 3);
    exit_code = 0;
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
        banner_shown = false;
        testing::internal::CaptureStdout();
        show_banner();
        show_banner();
        stream_flush(standard_output);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("KOVSFXV 2.60 - KOV Archive Self-Extractor. ") + c.name +
                      " -? for help.\n"
                      "Copyright (c) 1991-1997 KOV Software. All rights reserved. Nov 16 1997\n\n")
            << c.path;
    }
    archive_path[0] = '\0';
    banner_shown = false;
}

}  // namespace
