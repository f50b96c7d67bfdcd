// kovpack_user_test.cpp -- kovpack as a new user meets it: a table of command lines
// (the folder to extract to made, the output left out of its own inputs, every bad
// name named at once, quiet and verbose reading, the names of a set written, sets
// the compact stubs cannot read refused), a password asked twice on a terminal, a
// volume set listed once, counts past 16 bits, names that cannot reach the terminal,
// and the README's own examples run as written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "fixtures.h"
#include "host_run.h"
#include "terminal_run.h"

namespace fs = std::filesystem;
using e2e::RunResult;

namespace {

const fs::path host_stubs = fs::path(KOVPACK).parent_path();
const fs::path dos_stubs = host_stubs.parent_path() / "dos";

size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The helpers are public: the table's set-up steps call them.
class KovpackUser : public testing::Test {
public:
    void SetUp() override
    {
        folder_ = fs::path(E2E_WORK_DIR) / "kovpack_user" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "IN" / "SUB");
        write("IN/A.TXT", "alpha\n");
        write("IN/SUB/B.TXT", "beta\n");
    }
    void write(const std::string &name, const std::string &content)
    {
        e2e::write_binary_file((folder_ / name).string(), content);
    }
    std::string read(const std::string &name) const { return e2e::read_text_file((folder_ / name).string()); }
    bool exists(const std::string &name) const { return fs::exists(fs::symlink_status(folder_ / name)); }
    RunResult kovpack(const std::vector<std::string> &args, const std::string &input = "")
    {
        return e2e::run_program(KOVPACK, args, folder_.string(), input);
    }
    void make_archive(const std::vector<std::string> &args)
    {
        RunResult made = kovpack(args);
        ASSERT_LE(made.exit_code, 1) << made.error_output;
    }

    fs::path folder_;
};

// --- one table, a row or a few for each surprise a new user met ---

struct UserCase {
    const char *name;
    std::function<void(KovpackUser &)> setup;  // runs in the fixture before the command
    std::vector<std::string> args;
    int exit_code;
    std::string error_text;                // a part of standard error ("": none at all)
    std::optional<std::string> output;     // standard output, byte for byte
    std::vector<std::string> made;         // files or folders there afterwards
    std::vector<std::string> not_made;     // names that must not be there afterwards
    bool needs_dos_stubs = false;
};

// A plain archive of IN, method 0 so that sizes and CRCs are the files' own.
void stored_archive(KovpackUser &user) { user.make_archive({"create", "-m", "0", "ARC.KOV", "IN"}); }

// A two-volume set whose second volume is a FIFO.
void set_with_a_fifo_volume(KovpackUser &user)
{
    user.write("IN/NOISE.BIN", e2e::noise(40000, 1));
    user.make_archive({"create", "-q", "-m", "0", "--volume-size", "30000", "SET.KOV", "IN"});
    fs::remove(user.folder_ / "SET.K01");
    ASSERT_EQ(mkfifo((user.folder_ / "SET.K01").c_str(), 0644), 0);
}

const std::string extract_lines = "Extracting IN  OK\n"
                                  "Extracting IN\\A.TXT  OK\n"
                                  "Extracting IN\\SUB  OK\n"
                                  "Extracting IN\\SUB\\B.TXT  OK\n";

const UserCase user_cases[] = {
    // 1: -C makes its folder, with its parents, and still refuses a link or a file.
    {"extract_makes_its_folder", stored_archive, {"extract", "-C", "NEW/DEEPER", "ARC.KOV"}, 0, "",
     extract_lines + "4 member(s) extracted, all OK\n", {"NEW/DEEPER/IN/A.TXT", "NEW/DEEPER/IN/SUB/B.TXT"}, {}},
    {"extract_folder_with_a_slash", stored_archive, {"extract", "-C", "NEW/", "ARC.KOV"}, 0, "", std::nullopt,
     {"NEW/IN/A.TXT"}, {}},
    {"extract_refuses_a_link_as_its_folder",
     [](KovpackUser &user) {
         stored_archive(user);
         fs::create_directories(user.folder_ / "OUTSIDE");
         fs::create_directory_symlink("OUTSIDE", user.folder_ / "LINKED");
     },
     {"extract", "-C", "LINKED", "ARC.KOV"}, 2,
     "kovpack: can't use LINKED as the folder to extract to: it is a symbolic link\n", "", {}, {"OUTSIDE/IN"}},
    {"extract_refuses_a_file_as_its_folder", stored_archive, {"extract", "-C", "IN/A.TXT", "ARC.KOV"}, 2,
     "can't use IN/A.TXT as the folder to extract to: it is not a folder", "", {}, {}},
    {"extract_of_no_archive_makes_no_folder", nullptr, {"extract", "-C", "NEW", "GONE.KOV"}, 2,
     "can't read GONE.KOV: No such file or directory", "", {}, {"NEW"}},

    // 2: the output, its set and their temporaries inside an input folder are left out.
    {"earlier_output_left_out", [](KovpackUser &user) { user.make_archive({"create", "IN/SELF.KOV", "IN"}); },
     {"create", "IN/SELF.KOV", "IN"}, 0, "kovpack: IN/SELF.KOV: the archive being written, left out\n", "",
     {"IN/SELF.KOV"}, {}},
    {"earlier_volumes_left_out",
     [](KovpackUser &user) {
         user.write("IN/NOISE.BIN", e2e::noise(40000, 1));
         user.make_archive({"create", "-q", "-m", "0", "--volume-size", "30000", "IN/SET.KOV", "IN"});
     },
     {"create", "-q", "-m", "0", "--volume-size", "30000", "IN/SET.KOV", "IN"}, 0,
     "kovpack: IN/SET.K01: a volume of the set being written, left out\n"
     "kovpack: IN/SET.KOV: the archive being written, left out\n",
     "", {"IN/SET.K01"}, {"IN/SET.K02"}},
    {"stale_temporary_left_out", [](KovpackUser &user) { user.write("IN/.OUT.KOV.kovpack-1-0", "half"); },
     {"create", "IN/OUT.KOV", "IN"}, 0,
     "kovpack: IN/.OUT.KOV.kovpack-1-0: a temporary of the archive being written, left out\n", "", {"IN/OUT.KOV"}, {}},
    {"output_named_as_an_input", nullptr, {"create", "IN/A.TXT", "IN/A.TXT", "IN/SUB"}, 2,
     "kovpack: IN/A.TXT is both an input and the archive being written, which would replace it: give the archive "
     "another name\n",
     "", {}, {}},
    {"output_reached_by_a_link", [](KovpackUser &user) { fs::create_symlink("IN/A.TXT", user.folder_ / "ALIAS"); },
     {"create", "IN/A.TXT", "ALIAS"}, 2, "ALIAS is both an input and the archive being written", "", {}, {}},

    // 3: every name that cannot be stored is named in one run.
    {"all_bad_names_at_once",
     [](KovpackUser &user) {
         user.write("IN/TWO:DOTS.TXT", "");
         user.write("IN/SUB/Long Name.txt", "");
         user.write("IN/SUB/readme.txt", "");
         user.write("IN/SUB/README.TXT", "");
         user.write("MZSTUB.EXE", "MZ stub");
     },
     {"create", "-s", "MZSTUB.EXE", "OUT.EXE", "IN"}, 2,
     "kovpack: IN/SUB/Long Name.txt: \"Long Name.txt\" is not a short DOS name (more than 8 characters before the "
     "dot); the DOS stub cannot create it: rename it or give --dos-names\n"
     "kovpack: IN/SUB/readme.txt: DOS takes it for another input's name (IN\\SUB\\README.TXT): rename one or give "
     "--dos-names\n"
     "kovpack: IN/TWO:DOTS.TXT: its name cannot be stored: it holds '\\' or ':', which the self-extractors take for "
     "path separators\n"
     "kovpack: 3 names cannot be stored: nothing written\n",
     "", {}, {"OUT.EXE"}},

    // 4: -q says only what went wrong; the default a line a member; -v the details.
    {"extract_quiet", stored_archive, {"extract", "-q", "-C", "OUT", "ARC.KOV"}, 0, "", "", {"OUT/IN/SUB/B.TXT"}, {}},
    {"test_quiet", stored_archive, {"test", "-q", "ARC.KOV"}, 0, "", "", {}, {}},
    {"test_default", stored_archive, {"test", "ARC.KOV"}, 0, "",
     "Testing IN  OK\nTesting IN\\A.TXT  OK\nTesting IN\\SUB  OK\nTesting IN\\SUB\\B.TXT  OK\n"
     "4 member(s) tested, all OK\n",
     {}, {}},
    {"test_verbose", stored_archive, {"test", "-v", "ARC.KOV"}, 0, "",
     "Testing IN  OK\n  0 bytes from 0, method 0, CRC-32 00000000\n"
     "Testing IN\\A.TXT  OK\n  6 bytes from 6, method 0, CRC-32 9F606EEC\n"
     "Testing IN\\SUB  OK\n  0 bytes from 0, method 0, CRC-32 00000000\n"
     "Testing IN\\SUB\\B.TXT  OK\n  5 bytes from 5, method 0, CRC-32 E6E3A775\n"
     "4 member(s) tested, all OK\n",
     {}, {}},
    {"quiet_still_reports_a_failure",
     [](KovpackUser &user) {
         stored_archive(user);
         std::string archive = user.read("ARC.KOV");
         size_t at = archive.find("alpha");
         ASSERT_NE(at, std::string::npos);
         archive[at] = 'A';
         user.write("ARC.KOV", archive);
     },
     {"extract", "-q", "-C", "OUT", "ARC.KOV"}, 2, "kovpack: IN\\A.TXT: CRC error (damaged); not kept\n",
     "3 member(s) extracted, 1 failed\n", {"OUT/IN/SUB/B.TXT"}, {"OUT/IN/A.TXT"}},

    // 7: the names of the set written; a name without an extension warned about.
    {"set_names_printed",
     [](KovpackUser &user) { user.write("IN/NOISE.BIN", e2e::noise(40000, 1)); },
     {"create", "-m", "0", "--volume-size", "30000", "SET.KOV", "IN"}, 0, "",
     "wrote a set of 2 volume(s): SET.KOV, SET.K01\n", {"SET.KOV", "SET.K01"}, {"SET.K02"}},
    {"set_name_without_extension",
     [](KovpackUser &user) {
         user.write("IN/NOISE.BIN", e2e::noise(40000, 1));
         fs::create_directories(user.folder_ / "lv");
     },
     {"create", "-m", "0", "--volume-size", "30000", "lv/setup", "IN"}, 1,
     "kovpack: warning: lv/setup has no extension: its volumes are named by replacing its last two characters "
     "(lv/set01, ...); a name such as SETUP.EXE or setup.run keeps them apart\n",
     "wrote a set of 2 volume(s): lv/setup, lv/set01\n", {"lv/setup", "lv/set01"}, {}},
    {"help_shows_the_volume_names", nullptr, {"create", "--help"}, 0, "", std::nullopt, {}, {}},

    // A FIFO at a next volume's name is refused at once, never waited on.
    {"fifo_as_the_next_volume_listed", set_with_a_fifo_volume,
     {"list", "SET.KOV"}, 2, "the set continues in SET.K01: can't read SET.K01: not a regular file", std::nullopt, {},
     {}},
    {"fifo_as_the_next_volume_tested", set_with_a_fifo_volume,
     {"test", "SET.KOV"}, 2, "the set continues in SET.K01: can't read SET.K01: not a regular file", std::nullopt, {},
     {}},

    // A volume set for a compact stub, which reads no sets, is refused.
    {"compact_linux_stub_reads_no_sets", nullptr, {"create", "--sfx", "linux-compact", "--volume-size", "30000", "SET", "IN"},
     2,
     "kovpack: --volume-size makes a volume set, which the compact self-extractors (KOVSFX.EXE, kovsfx) cannot read: "
     "make it with --sfx dos or linux, or as one file\n",
     "", {}, {"SET"}},
    {"compact_dos_stub_reads_no_sets", nullptr,
     {"create", "--sfx", "dos-compact", "--volume-size", "1440K", "SETUP.EXE", "IN"}, 2,
     "the compact self-extractors (KOVSFX.EXE, kovsfx) cannot read", "", {}, {"SETUP.EXE"}, true},
    {"compact_stub_file_reads_no_sets", [](KovpackUser &user) { user.write("KOVSFX.EXE", "MZ stub"); },
     {"create", "-s", "KOVSFX.EXE", "--volume-size", "1440K", "SETUP.EXE", "IN"}, 2,
     "the compact self-extractors (KOVSFX.EXE, kovsfx) cannot read", "", {}, {"SETUP.EXE"}},
};

class KovpackUserCommands : public KovpackUser, public testing::WithParamInterface<UserCase> {};

TEST_P(KovpackUserCommands, ExitCodeMessagesOutputAndFiles)
{
    const UserCase &c = GetParam();
    if (c.needs_dos_stubs && !fs::exists(dos_stubs / "KOVSFX.EXE"))
        GTEST_SKIP() << "no DOS stubs in this tree";
    if (c.setup)
        c.setup(*this);
    RunResult run = kovpack(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.error_output;
    if (c.error_text.empty())
        EXPECT_EQ(run.error_output, "");
    else if (c.error_text.back() == '\n')
        EXPECT_EQ(run.error_output, c.error_text);
    else
        EXPECT_NE(run.error_output.find(c.error_text), std::string::npos) << run.error_output;
    if (c.output)
        EXPECT_EQ(run.output, *c.output);
    for (const std::string &name : c.made)
        EXPECT_TRUE(exists(name)) << name;
    for (const std::string &name : c.not_made)
        EXPECT_FALSE(exists(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, KovpackUserCommands, testing::ValuesIn(user_cases),
                         [](const testing::TestParamInfo<UserCase> &info) { return std::string(info.param.name); });

// --- the cases a row cannot hold ---

// Packing the folder the installer lands in, twice: the second run leaves the first
// installer out, so both come out the same size.
TEST_F(KovpackUser, PackingIntoTheFolderPackedTwiceGivesTheSameSize)
{
    RunResult first = kovpack({"create", "--sfx", "linux", "IN/self.sfx", "IN"});
    ASSERT_EQ(first.exit_code, 0) << first.error_output;
    EXPECT_EQ(first.error_output, "");
    uintmax_t size = fs::file_size(folder_ / "IN" / "self.sfx");
    RunResult second = kovpack({"create", "--sfx", "linux", "IN/self.sfx", "IN"});
    ASSERT_EQ(second.exit_code, 0) << second.error_output;
    EXPECT_EQ(second.error_output, "kovpack: IN/self.sfx: the archive being written, left out\n");
    EXPECT_EQ(fs::file_size(folder_ / "IN" / "self.sfx"), size);
    EXPECT_EQ(kovpack({"list", "IN/self.sfx"}).output.find("self.sfx"), std::string::npos);
}

// Twenty-one names that cannot be stored: all of them found in one run, the first
// twenty named, and nothing written.
TEST_F(KovpackUser, TwentyOneBadNamesAreReportedAtOnce)
{
    fs::create_directories(folder_ / "BAD");
    for (int i = 0; i < 21; ++i)
        write("BAD/NAME" + std::to_string(100 + i) + ":TXT", "x");
    RunResult run = kovpack({"create", "--sfx", "linux", "OUT", "BAD"});
    EXPECT_EQ(run.exit_code, 2);
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "kovpack: BAD/NAME" + std::to_string(100 + i) +
                    ":TXT: its name cannot be stored: it holds '\\' or ':', which the self-extractors take for path "
                    "separators\n";
    expected += "kovpack: and 1 more\nkovpack: 21 names cannot be stored: nothing written\n";
    EXPECT_EQ(run.error_output, expected);
    EXPECT_FALSE(exists("OUT"));
}

// A three-volume set is one listing: the archive's line once, each member once
// with all its parts, one total; test and -v say the same of the member's parts.
TEST_F(KovpackUser, ThreeVolumeSetIsListedOnceWithItsTotal)
{
    write("IN/NOISE.BIN", e2e::noise(70000, 2));
    RunResult made = kovpack({"create", "-m", "0", "--volume-size", "30000", "SET.KOV", "IN"});
    ASSERT_EQ(made.exit_code, 0) << made.error_output;
    ASSERT_EQ(made.output, "wrote a set of 3 volume(s): SET.KOV, SET.K01, SET.K02\n");
    RunResult list = kovpack({"list", "SET.KOV"});
    EXPECT_EQ(list.exit_code, 0) << list.error_output;
    EXPECT_EQ(count_of(list.output, "archive at offset"), 1u) << list.output;
    EXPECT_EQ(count_of(list.output, "IN\\SUB\\NOISE.BIN"), 0u);
    EXPECT_EQ(count_of(list.output, "IN\\NOISE.BIN "), 1u) << list.output;
    EXPECT_NE(list.output.find("IN\\NOISE.BIN                          70000      70000      0    0 -------- "),
              std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find(" (3 parts)\n"), std::string::npos) << list.output;
    EXPECT_TRUE(list.output.size() > 40 &&
                list.output.substr(list.output.rfind('\n', list.output.size() - 2) + 1) ==
                    "5 member(s), 70011 bytes, 70011 compressed, 3 volumes\n")
        << list.output;
    RunResult verbose = kovpack({"list", "-v", "SET.KOV"});
    EXPECT_EQ(count_of(verbose.output, "  part "), 3u) << verbose.output;
    EXPECT_NE(verbose.output.find("  part 3 in SET.K02 at position "), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("volume 3: SET.K02, archive at offset 0\n"), std::string::npos) << verbose.output;
    RunResult test = kovpack({"test", "-v", "SET.KOV"});
    EXPECT_EQ(test.exit_code, 0) << test.error_output;
    EXPECT_EQ(count_of(test.output, "Testing IN\\NOISE.BIN  OK\n"), 1u) << test.output;
    EXPECT_NE(test.output.find("  70000 bytes from 70000, method 0, in 3 parts: SET.KOV, SET.K01, SET.K02\n"),
              std::string::npos)
        << test.output;
    EXPECT_EQ(test.output.substr(test.output.rfind("member(s)") - 2), "5 member(s) tested, all OK\n");
}

// Counts past 16 bits: every member counted, none shown as a smaller number.
TEST_F(KovpackUser, CountsDoNotWrap)
{
    kov::ArchiveBuilder builder;
    for (int i = 0; i < 65537; ++i)
        builder.add(kov::stored_member("F" + std::to_string(i), {}));
    kov::Bytes bytes = builder.finish();
    write("MANY.KOV", std::string(bytes.begin(), bytes.end()));
    RunResult test = kovpack({"test", "MANY.KOV"});
    EXPECT_EQ(test.exit_code, 0) << test.error_output;
    EXPECT_EQ(test.output.substr(test.output.rfind("\n", test.output.size() - 2) + 1),
              "65537 member(s) tested, all OK\n");
    RunResult list = kovpack({"list", "MANY.KOV"});
    EXPECT_EQ(list.output.substr(list.output.rfind("\n", list.output.size() - 2) + 1),
              "65537 member(s), 0 bytes, 0 compressed\n");
}

// Names and comments from an archive reach the terminal through the stubs' filter:
// no escape sequence, no bell, no 8-bit control, in any command or message.
TEST_F(KovpackUser, ControlCharactersInNamesNeverReachTheTerminal)
{
    kov::MainHeaderSpec main;
    main.comment = "comment \x1b[2J with \x9b" "31m colour\n";
    kov::ArchiveBuilder builder(main);
    builder.add(kov::stored_member("TITLE\x1b]0;owned\x07.TXT", kov::to_bytes("a")));
    kov::MemberSpec bad = kov::stored_member("CLEAR\x1b[2J.TXT", kov::to_bytes("b"));
    bad.file_crc = 1;
    builder.add(bad);
    kov::Bytes bytes = builder.finish();
    write("CTRL.KOV", std::string(bytes.begin(), bytes.end()));
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"list", "CTRL.KOV"}, {"list", "-v", "CTRL.KOV"}, {"test", "CTRL.KOV"}, {"test", "-v", "CTRL.KOV"},
             {"extract", "-C", "OUT", "CTRL.KOV"}}) {
        RunResult run = kovpack(args);
        SCOPED_TRACE(args[0] + " " + args[1]);
        for (const std::string *text : {&run.output, &run.error_output}) {
            EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
            EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
            EXPECT_EQ(text->find('\x9b'), std::string::npos) << *text;
        }
        EXPECT_NE((run.output + run.error_output).find("CLEAR?[2J.TXT"), std::string::npos) << run.output;
    }
    EXPECT_NE(kovpack({"list", "-v", "CTRL.KOV"}).output.find("comment ?[2J with ?31m colour\n"), std::string::npos);
}

// --- a password asked for on a terminal ---

using TerminalDialogue = e2e::TerminalRun;

// Runs kovpack on a new pseudo-terminal (its controlling terminal too), giving each
// answer once the prompt before it has appeared.
TerminalDialogue run_with_answers(const fs::path &folder, const std::vector<std::string> &args,
                                  const std::vector<std::pair<std::string, std::string>> &prompts_and_answers)
{
    return e2e::run_on_terminal(KOVPACK, args, folder.string(), e2e::TerminalSide::controlling, prompts_and_answers);
}

TEST_F(KovpackUser, NewPasswordIsAskedTwiceOnATerminal)
{
    TerminalDialogue typo =
        run_with_answers(folder_, {"create", "-q", "-g", "-", "GARBLED.KOV", "IN"},
                         {{"Password: ", "secret"}, {"Password again: ", "secrte"}});
    EXPECT_EQ(typo.exit_code, 2) << typo.terminal;
    EXPECT_NE(typo.terminal.find("kovpack: the two passwords differ: nothing written"), std::string::npos)
        << typo.terminal;
    EXPECT_EQ(typo.terminal.find("secr"), std::string::npos) << "the answers were echoed";
    EXPECT_FALSE(exists("GARBLED.KOV"));
    TerminalDialogue same = run_with_answers(folder_, {"create", "-q", "-g", "-", "GARBLED.KOV", "IN"},
                                             {{"Password: ", "secret"}, {"Password again: ", "secret"}});
    EXPECT_EQ(same.exit_code, 0) << same.terminal;
    EXPECT_EQ(kovpack({"test", "-q", "-g", "secret", "GARBLED.KOV"}).exit_code, 0);
    // Reading asks once.
    TerminalDialogue read = run_with_answers(folder_, {"test", "-q", "-g", "-", "GARBLED.KOV"}, {{"Password: ", "secret"}});
    EXPECT_EQ(read.exit_code, 0) << read.terminal;
    EXPECT_EQ(read.terminal.find("again"), std::string::npos) << read.terminal;
}

// --- the README's examples, run as written ---

// The sections of the README that tell kovpack's use.
const char *const kovpack_sections[] = {"## Making and running a self-extractor", "## Sets that span diskettes",
                                        "## Passwords"};

// The command lines of those sections' indented examples that run kovpack or the
// installer they make, in the order they appear.
std::vector<std::string> readme_examples()
{
    std::ifstream in(KOVPACK_README);
    std::vector<std::string> examples;
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0)
            in_section = std::find(std::begin(kovpack_sections), std::end(kovpack_sections), line) !=
                         std::end(kovpack_sections);
        if (!in_section || line.rfind("    ", 0) != 0)
            continue;
        std::string command = line.substr(4);
        if (command.rfind("build/host/kovpack ", 0) == 0 || command.rfind("kovpack ", 0) == 0 ||
            command.rfind("./setup", 0) == 0) {
            size_t comment = command.find("  #");
            examples.push_back(command.substr(0, comment == std::string::npos ? command.size() : comment));
        }
    }
    return examples;
}

// Each example runs in a folder that holds what the README speaks of (a folder GAME
// to pack, a folder app with its install.sh) and the build's programs where a
// checkout has them; the installer's own
// examples run in a folder of their own, where extracting replaces nothing. Every
// question is answered "y" (and -g - reads that as the password).
TEST_F(KovpackUser, ReadmeExamplesRunAsWritten)
{
    if (!fs::exists(dos_stubs / "KOVSFXV.EXE"))
        GTEST_SKIP() << "no DOS stubs in this tree";
    std::vector<std::string> examples = readme_examples();
    ASSERT_GE(examples.size(), 8u);
    fs::create_directories(folder_ / "build");
    fs::create_directory_symlink(host_stubs, folder_ / "build" / "host");
    fs::create_directory_symlink(dos_stubs, folder_ / "build" / "dos");
    fs::create_directories(folder_ / "GAME" / "DATA");
    write("GAME/GAME.EXE", e2e::noise(3000, 4));
    write("GAME/DATA/LEVEL1.DAT", e2e::noise(2000, 5));
    fs::create_directories(folder_ / "app");
    write("app/install.sh", "#!/bin/sh\necho installed\n");
    fs::permissions(folder_ / "app" / "install.sh", fs::perms::owner_all);
    fs::create_directories(folder_ / "RUN");
    std::string path = "PATH=" + host_stubs.string() + ":/usr/bin:/bin";
    for (const std::string &example : examples) {
        SCOPED_TRACE(example);
        bool installer = example.rfind("./setup", 0) == 0;
        if (installer && !exists("RUN/setup")) {
            fs::copy_file(folder_ / "setup", folder_ / "RUN" / "setup");
            fs::permissions(folder_ / "RUN" / "setup", fs::perms::owner_all);
        }
        RunResult run = e2e::run_program("/usr/bin/env", {path, "/bin/sh", "-c", example},
                                         (installer ? folder_ / "RUN" : folder_).string(), "y\ny\ny\ny\n");
        EXPECT_EQ(run.exit_code, 0) << run.output << run.error_output;
    }
    EXPECT_TRUE(exists("RUN/GAME/DATA/LEVEL1.DAT"));
    EXPECT_TRUE(exists("look/GAME/GAME.EXE"));
}

}  // namespace
