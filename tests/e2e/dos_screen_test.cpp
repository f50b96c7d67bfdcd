// dos_screen_test.cpp -- comments drawn by the DOS self-extractor in DOSBox and under
// FreeDOS on SeaBIOS's video BIOS, read back from text memory by SCRDUMP.EXE
// (tests/dos_screen) and compared, cell by cell with the attributes and the cursor,
// with the host's model of the same comments.
//
// Each run starts on a cleared screen (light grey on black, the cursor home), as the
// host's model does. Standard output is redirected: only the interpreted part of a
// comment reaches the screen.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "console/ansi_renderer.h"
#include "console/comment_display.h"
#include "dos/host/host_backend.h"
#include "dos/host/host_console.h"
#include "dos/stream.h"
#include "dos_scenario_runs.h"
#include "dosbox_run.h"
#include "freedos_run.h"
#include "host_run.h"
#include "scenario.h"
#include "scenario_files.h"

// The full self-extractor's modules under test.
using namespace full;

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// A cell takes two bytes, so a dump of 80 by 25 cells has 4000 bytes of cells and two more for the
// cursor.
constexpr int screen_cells = host_console_columns * host_console_rows;

// Text with ESC written as \e.
std::string escapes(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text, or has another character after it, is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'e') {
            out += '\x1b';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The comments are kept in the \e notation and go through escapes() before use. The name is also
// the key under which the run's result is stored, so it must be unique.
struct ScreenCase {
    std::string name;
    std::string comment;         // the archive's
    std::string member_comment;  // of its one member, shown by -v
    std::vector<std::string> args;
};

// The cases cover the renderer's edge list; a capital letter marks where the cursor
// stood after each step.
std::vector<ScreenCase> screen_cases()
{
    std::string attributes = "\\e[2J\\e[mA\\e[1;44m\\e[0mB\\e[;5mC\\e[0;44m\\e[7mD\\e[0;44m\\e[8mE\\e[0m\\e[33;41m\\e[4;99mF\\e[0m\r\n";
    // For n = 3 this adds "\e[33mt\e[1;33mb\e[5;33mk\e[0;43mg\e[0m ": the colour plain, bold,
    // blinking and as background.
    for (int n = 0; n < 8; ++n)
        attributes += "\\e[3" + std::to_string(n) + "mt\\e[1;3" + std::to_string(n) + "mb\\e[5;3" + std::to_string(n) +
                      "mk\\e[0;4" + std::to_string(n) + "mg\\e[0m ";
    // Long parameter lists: 19 semicolons separate 20 empty parameters, then comes one number of
    // 19 digits, then a 1 as the 18th parameter. The last ESC is followed by x instead of a
    // bracket.
    attributes += "\r\n\\e[1" + std::string(19, ';') + "m|\\e[" + std::string(19, '1') + "m|\\e[" +
                  std::string(17, ';') + "1m|\\e[0m\\ex[1mX\\e[0m";
    return {
        {"hand_over", "Hello\\e[1;31mRed", "", {"-l"}},
        {"positions",
         "\\e[44m\\e[2J\\e[5;10HA\\e[5;20fB\\e[HC\\e[0;0HD\\e[12;34H\\e[s\\e[5B\\e[3CE\\e[uF\\e[20;1H\\e[123AG"
         "\\e[3;1H\\e[123AH\\e[?7hI\\e[25;79H\\e[26;1H\\e[1;81HJ\\e[10;10H\\e[3A\\e[5C\\e[2D\\e[1BK\\e[NL",
         "",
         {"-l"}},
        {"attributes", attributes, "", {"-l"}},
        {"wrap_scroll_and_erase",
         "\\e[2J\\e[25;1Hbottom\\e[25;78Hwrap\\e[1;46m\nnext\\e[10;1Hline to erase\\e[10;5H\\e[0;42m\\e[K\\e[12;1Hbs\b\bX\a\x01",
         "",
         {"-l"}},
        {"second_comment_continues", "Archive \\e[2J\\e[32mgreen\\e[s\\e[1;3", "Member \\e4mblue\\e[u!", {"-v"}},
    };
}

// Holds either a DOS dump or the host's model in one layout, so that the two compare directly: two
// bytes per cell, row by row, and the cursor counted from 1.
struct Screen {
    std::string cells;  // character, attribute
    int column = 0, row = 0;
};

// The host's model after the same comments.
Screen model_screen(const ScreenCase &c)
{
    // The host runtime is started by the first call only; later cases reuse it and reset just the
    // console and the renderer state.
    static bool started = false;
    if (!started) {
        host_start_runtime();
        started = true;
    }
    host_console_reset(-1);
    // Reset once per case and not between the two comments: a sequence cut off at the end of the
    // archive's comment must be completed by the member's, as happens within one run of the
    // extractor.
    ansi_state = AnsiState{};
    for (std::string comment : {escapes(c.comment), escapes(c.member_comment)}) {
        if (comment.empty())
            continue;
        // The plain text before the first escape goes to standard output; it is captured and
        // dropped because only the screen matters here.
        testing::internal::CaptureStdout();
        show_comment(FarPtr{reinterpret_cast<uint8_t *>(comment.data())});
        // Must come before the capture ends, or text still buffered in the stream would miss it.
        stream_flush(standard_output);
        testing::internal::GetCapturedStdout();
    }
    Screen s;
    for (int row = 0; row < host_console_rows; ++row)
        for (int column = 0; column < host_console_columns; ++column) {
            s.cells += char(host_console().cells[row][column].character);
            s.cells += char(host_console().cells[row][column].attribute);
        }
    s.column = host_console().column;
    s.row = host_console().row;
    return s;
}

struct Ran {
    DosResult result;
    Screen screen;
    bool dumped = false;
};

struct ScreenRuns {
    std::string setup_error;
    std::map<std::string, Ran> runs;
};

// Every case in one session of the machine: SFX.EXE after CLS, then SCRDUMP.EXE.
ScreenRuns run_screens(const std::string &machine, const DosSessionRunner &run)
{
    ScreenRuns out;
    std::string stub = read_text_file(KOVSFXV_DOS), dump = read_text_file(SCRDUMP_DOS);
    if (stub.compare(0, 2, "MZ") != 0 || dump.compare(0, 2, "MZ") != 0) {
        out.setup_error = "no KOVSFXV.EXE or SCRDUMP.EXE in the DOS build";
        return out;
    }
    fs::path root = fs::path(E2E_WORK_DIR) / ("screens-" + machine);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    std::vector<DosJob> jobs;
    std::vector<ScreenCase> cases = screen_cases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const ScreenCase &c = cases[i];
        kov::MainHeaderSpec main;
        main.comment = escapes(c.comment);
        kov::MemberSpec member = kov::stored_member("A.TXT", kov::to_bytes("a"));
        member.comment = escapes(c.member_comment);
        Scenario s{.name = c.name, .archive = kov::ArchiveBuilder(main).add(member).finish()};
        std::string folder = "S" + std::to_string(i);
        prepare_work_folder(s, root / folder, stub, FileRules{.on_disk = [](const std::string &p) { return fs::path(p); }});
        write_binary_file((root / folder / "SCRDUMP.EXE").string(), dump);
        jobs.push_back(
            {.folder = "\\" + folder, .program = "SFX.EXE", .args = c.args, .before = "CLS", .after = "SCRDUMP.EXE"});
    }
    std::vector<DosResult> results = run(fs::canonical(root).string(), jobs, 90, out.setup_error);
    for (size_t i = 0; i < cases.size(); ++i) {
        Ran ran;
        ran.result = results[i];
        std::string bytes = read_text_file((root / ("S" + std::to_string(i)) / "SCREEN.DMP").string());
        if (bytes.size() == size_t(2 * screen_cells + 2)) {
            ran.dumped = true;
            ran.screen.cells = bytes.substr(0, 2 * screen_cells);
            ran.screen.column = uint8_t(bytes[2 * screen_cells]);
            ran.screen.row = uint8_t(bytes[2 * screen_cells + 1]);
        }
        out.runs[cases[i].name] = ran;
    }
    return out;
}

// DOSBox's video BIOS, and SeaBIOS's under FreeDOS; each machine's cases run once.
const ScreenRuns &screens(const std::string &machine)
{
    static std::map<std::string, ScreenRuns> done;
    if (done.count(machine) == 0)
        done[machine] = run_screens(machine, machine == "dosbox" ? DosSessionRunner(run_dosbox_session)
                                                                 : DosSessionRunner(run_freedos_session));
    return done[machine];
}

class DosScreens : public testing::TestWithParam<std::string> {
protected:
    const std::string &setup_error() const { return screens(GetParam()).setup_error; }
    const Ran &ran(const std::string &name) const { return screens(GetParam()).runs.at(name); }
};

// The character and attribute of a DOS screen cell, from 1.
std::string cell(const Screen &s, int column, int row)
{
    // Column 3 of row 1 is at byte 4, and column 1 of row 2 at byte 160 when a row has 80 columns.
    // An empty dump would make substr throw for all but the first cell, so callers check dumped
    // beforehand.
    return s.cells.substr(2 * ((row - 1) * host_console_columns + column - 1), 2);
}

TEST_P(DosScreens, EachCaseDrawsWhatTheHostModelHolds)
{
    ASSERT_EQ(setup_error(), "");
    for (const ScreenCase &c : screen_cases()) {
        const Ran &r = ran(c.name);
        ASSERT_TRUE(r.result.finished) << c.name;
        EXPECT_EQ(r.result.exit_code, 0) << c.name << "\n" << r.result.output;
        ASSERT_TRUE(r.dumped) << c.name << ": no screen dump";
        Screen expected = model_screen(c);
        int differences = 0;
        for (int row = 1; row <= host_console_rows; ++row)
            for (int column = 1; column <= host_console_columns; ++column) {
                std::string dos = cell(r.screen, column, row), host = cell(expected, column, row);
                if (dos != host && ++differences <= 5)
                    ADD_FAILURE() << c.name << " at column " << column << ", row " << row << ": DOS shows '" << dos[0]
                                  << "' in " << std::hex << int(uint8_t(dos[1])) << ", the host model '" << host[0]
                                  << "' in " << int(uint8_t(host[1])) << std::dec;
            }
        EXPECT_EQ(differences, 0) << c.name;
        EXPECT_EQ(r.screen.column, expected.column) << c.name;
        EXPECT_EQ(r.screen.row, expected.row) << c.name;
    }
}

TEST_P(DosScreens, OnlyTheTextBeforeTheFirstEscapeGoesToStandardOutput)
{
    ASSERT_EQ(setup_error(), "");
    const Ran &r = ran("hand_over");
    ASSERT_TRUE(r.dumped);
    EXPECT_NE(r.result.output.find("HelloFilename"), std::string::npos) << r.result.output;
    EXPECT_EQ(r.result.output.find("Red"), std::string::npos) << r.result.output;
    EXPECT_EQ(cell(r.screen, 1, 1), "R\x0C");  // light red on black
    EXPECT_EQ(cell(r.screen, 3, 1), "d\x0C");
    EXPECT_EQ(cell(r.screen, 4, 1), " \x07");
    EXPECT_EQ(r.screen.column, 4);
    EXPECT_EQ(r.screen.row, 2);

    const Ran &v = ran("second_comment_continues");
    ASSERT_TRUE(v.dumped);
    EXPECT_NE(v.result.output.find("Archive "), std::string::npos);
    EXPECT_NE(v.result.output.find("001) A.TXT\r\nMember "), std::string::npos) << v.result.output;
    EXPECT_EQ(cell(v.screen, 7, 1), "l\x09");  // bold, and colour 34 from "1;3" and "4m"
    EXPECT_EQ(cell(v.screen, 6, 1), "!\x09");  // at the place saved by the first comment
}

INSTANTIATE_TEST_SUITE_P(Machines, DosScreens, testing::Values("dosbox", "freedos"),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

}  // namespace
