// kovpack_read_test.cpp -- kovpack extract against hostile archives and hostile
// target folders (nothing written outside the folder, damaged members not kept, no
// temporary left), the progress line under a pseudo-terminal, and the short names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "dos_names.h"
#include "commands.h"
#include "progress_line.h"
#include "host_run.h"
#include "terminal_run.h"

namespace fs = std::filesystem;
using e2e::RunResult;

namespace {

class KovpackRead : public testing::Test {
protected:
    // Each test works in a folder named after itself, emptied first, so leftovers of an earlier
    // run cannot satisfy a check. OUTSIDE stands beside OUT to catch whatever escapes from it.
    void SetUp() override
    {
        folder_ = fs::path(E2E_WORK_DIR) / "kovpack_read" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "OUT");
        fs::create_directories(folder_ / "OUTSIDE");
    }
    RunResult kovpack(const std::vector<std::string> &args) { return e2e::run_program(KOVPACK, args, folder_.string(), ""); }
    // Builds the archive with ArchiveBuilder instead of kovpack create, so a test can store names
    // and fields that describe hostile or damaged members. The members keep the order given.
    void write_archive(const std::string &name, const std::vector<kov::MemberSpec> &members)
    {
        kov::ArchiveBuilder builder;
        for (const kov::MemberSpec &member : members)
            builder.add(member);
        kov::Bytes bytes = builder.finish();
        e2e::write_binary_file((folder_ / name).string(), std::string(bytes.begin(), bytes.end()));
    }
    // Lists files and folders alike, with paths relative to root. fs::relative() resolves links,
    // so an entry that is a link would appear under its target's name; use this on trees without
    // links.
    std::vector<std::string> names_in(const fs::path &root) const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::recursive_directory_iterator(root))
            names.push_back(fs::relative(entry.path(), root).string());
        // The iterator's order is unspecified; sorting lets the tests compare against a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

kov::MemberSpec member(const std::string &name, const std::string &content)
{
    return kov::stored_member(name, kov::to_bytes(content));
}

TEST_F(KovpackRead, StoredPathsStayBelowTheFolder)
{
    // One name for each way out: parent steps at the start, a drive, a leading backslash, and
    // parent steps after a real folder. GOOD.TXT shows that ordinary members still come out beside
    // them.
    write_archive("HOSTILE.KOV", {member("..\\..\\EVIL.TXT", "a"), member("C:\\ABS.TXT", "b"), member("\\ROOT.TXT", "c"),
                                  member("SUB\\..\\..\\UP.TXT", "d"), member("GOOD.TXT", "e")});
    RunResult run = kovpack({"extract", "-C", "OUT", "HOSTILE.KOV"});
    // Renamed members are a warning, exit code 1, since everything was extracted; 2 would mean
    // that a member failed.
    EXPECT_EQ(run.exit_code, 1) << run.error_output;
    EXPECT_NE(run.error_output.find("..\\..\\EVIL.TXT: stored with a drive, an absolute path or \"..\": written as EVIL.TXT"),
              std::string::npos)
        << run.error_output;
    // The ".." parts are dropped, not resolved: SUB\..\..\UP.TXT becomes SUB/UP.TXT, where
    // resolving them would have led above OUT.
    EXPECT_EQ(names_in(folder_ / "OUT"),
              (std::vector<std::string>{"ABS.TXT", "EVIL.TXT", "GOOD.TXT", "ROOT.TXT", "SUB", "SUB/UP.TXT"}));
    EXPECT_TRUE(fs::is_empty(folder_ / "OUTSIDE"));
    EXPECT_FALSE(fs::exists(folder_ / "EVIL.TXT"));
}

// What stands in the folder already: a link to a folder outside is never entered,
// a link in a file's place is replaced, a FIFO or a folder in a file's place refuses
// the member.
TEST_F(KovpackRead, LinksAndDevicesInTheFolderAreNeverWrittenThrough)
{
    fs::create_directory_symlink(folder_ / "OUTSIDE", folder_ / "OUT" / "LINK");
    e2e::write_binary_file((folder_ / "OUTSIDE" / "TARGET.TXT").string(), "keep me");
    fs::create_symlink(folder_ / "OUTSIDE" / "TARGET.TXT", folder_ / "OUT" / "FILE.TXT");
    // Opening a FIFO for writing waits until a reader comes, so an extractor that did not look at
    // the file type first could hang here.
    ASSERT_EQ(mkfifo((folder_ / "OUT" / "FIFO.TXT").c_str(), 0644), 0);
    fs::create_directory(folder_ / "OUT" / "DIR.TXT");
    write_archive("LINKS.KOV", {member("LINK\\X.TXT", "through the link"), member("FILE.TXT", "new content"),
                                member("FIFO.TXT", "into the fifo"), member("DIR.TXT", "over a folder")});
    // Three of the four members are refused and FILE.TXT is still written, which gives exit code 2
    // together with one good file.
    RunResult run = kovpack({"extract", "-C", "OUT", "LINKS.KOV"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error_output.find("LINK: a link or a file stands where a folder should; LINK\\X.TXT skipped"),
              std::string::npos)
        << run.error_output;
    EXPECT_NE(run.error_output.find("FIFO.TXT: exists and is not a file; FIFO.TXT skipped"), std::string::npos);
    EXPECT_NE(run.error_output.find("DIR.TXT: exists and is not a file; DIR.TXT skipped"), std::string::npos);
    EXPECT_EQ(names_in(folder_ / "OUTSIDE"), std::vector<std::string>{"TARGET.TXT"});
    // If the link had been followed, this file would hold "new content". It keeps its text because
    // the link itself was replaced by a regular file in OUT.
    EXPECT_EQ(e2e::read_text_file((folder_ / "OUTSIDE" / "TARGET.TXT").string()), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder_ / "OUT" / "FILE.TXT"));
    EXPECT_EQ(e2e::read_text_file((folder_ / "OUT" / "FILE.TXT").string()), "new content");
}

// A damaged member is reported and leaves nothing, not even its temporary; the
// members around it are extracted.
TEST_F(KovpackRead, DamagedMembersAreReportedAndNotKept)
{
    kov::MemberSpec bad = member("BAD.TXT", "damaged");
    // The seven content bytes are intact and only the recorded CRC is wrong, so the fault can show
    // only once the data has been read and its CRC computed.
    bad.file_crc = 0x12345678;
    kov::MemberSpec compressed = kov::stored_member("NOTHING.BIN", kov::Bytes(40, 0x55));
    compressed.method = 1;  // stored bytes that are no code tables
    // The header now promises 5000 bytes from 40 stored ones, so this member fails in decoding, a
    // different path from the CRC mismatch above.
    compressed.original_size = 5000;
    // Good members stand on both sides of the bad ones, so AFTER.TXT can come out only if
    // extraction finds its way past both failures.
    write_archive("DAMAGED.KOV", {member("BEFORE.TXT", "b"), bad, compressed, member("AFTER.TXT", "a")});
    RunResult run = kovpack({"extract", "-C", "OUT", "DAMAGED.KOV"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error_output.find("BAD.TXT: CRC error (damaged); not kept"), std::string::npos) << run.error_output;
    // The two summaries count differently: extract gives the members that succeeded, 2 of 4, while
    // test gives all 4 it went through. Both add the 2 failures.
    EXPECT_NE(run.output.find("2 member(s) extracted, 2 failed\n"), std::string::npos) << run.output;
    EXPECT_EQ(names_in(folder_ / "OUT"), (std::vector<std::string>{"AFTER.TXT", "BEFORE.TXT"}));
    RunResult test = kovpack({"test", "DAMAGED.KOV"});
    EXPECT_EQ(test.exit_code, 2);
    EXPECT_NE(test.output.find("4 member(s) tested, 2 failed\n"), std::string::npos) << test.output;
    EXPECT_NE(test.output.find("Testing AFTER.TXT  OK\n"), std::string::npos);
}

TEST_F(KovpackRead, TruncatedArchiveIsAnErrorAndLeavesNothing)
{
    kov::Bytes content(50000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t(i * 7);
    kov::ArchiveBuilder builder;
    builder.add(kov::stored_member("LARGE.BIN", content));
    kov::Bytes bytes = builder.finish();
    // The data is stored, so the archive is a little over 50000 bytes and half of it ends some
    // 25000 bytes in. The member's header is whole and the cut falls inside its data.
    bytes.resize(bytes.size() / 2);
    e2e::write_binary_file((folder_ / "CUT.KOV").string(), std::string(bytes.begin(), bytes.end()));
    RunResult run = kovpack({"extract", "-C", "OUT", "CUT.KOV"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error_output.find("LARGE.BIN: the file ends inside its data; not kept"), std::string::npos)
        << run.error_output;
    // The part written before the end was found must be gone too, under its own name or a
    // temporary one.
    EXPECT_TRUE(fs::is_empty(folder_ / "OUT"));
}

// --- the progress line ---

using e2e::TerminalRun;

// Runs kovpack with standard error on a pseudo-terminal, standard output to /dev/null.
TerminalRun run_on_terminal(const std::vector<std::string> &args, const fs::path &folder)
{
    return e2e::run_on_terminal(KOVPACK, args, folder.string(), e2e::TerminalSide::standard_error_only);
}

TEST_F(KovpackRead, ProgressIsDrawnOnATerminalOnlyAndCleared)
{
    // 3 << 20 is 3145728 bytes, shown as 3.0 MB in the first line expected from create.
    std::string data(3 << 20, '\0');
    // The 14-character text is repeated and moved up by 0 to 6 character codes, changing every 64
    // KB. At i = 65536 the index is 2 and the shift 1, so 'o' is stored as 'p'.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char("progress line "[i % 14] + (i >> 16) % 7);
    fs::create_directories(folder_ / "IN");
    e2e::write_binary_file((folder_ / "IN" / "DATA.BIN").string(), data);
    // The order matters: extract reads the BIG.KOV that create has just made. Each command runs
    // three times, on a terminal, on a terminal with -q, and with standard error redirected, and
    // the later runs must also succeed over the files of the earlier ones.
    for (const std::string &command : {"create", "extract"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = command == "create" ? std::vector<std::string>{"create", "-m", "3", "BIG.KOV", "IN"}
                                                             : std::vector<std::string>{"extract", "-C", "OUT", "BIG.KOV"};
        TerminalRun drawn = run_on_terminal(args, folder_);
        ASSERT_EQ(drawn.exit_code, 0) << drawn.terminal;
        // create counts the input's bytes, extract the archive's.
        EXPECT_NE(drawn.terminal.find(command == "create" ? "\r0 B of 3.0 MB  0%" : "\r0 B of "), std::string::npos)
            << drawn.terminal;
        EXPECT_NE(drawn.terminal.find("%"), std::string::npos);
        // The line is taken away at the end: a carriage return and an erase last.
        ASSERT_GE(drawn.terminal.size(), 4u);
        EXPECT_EQ(drawn.terminal.substr(drawn.terminal.size() - 4), "\r\033[K");
        // -q goes right behind the command name and is taken out again below, so the redirected
        // run differs from the first only in where standard error goes.
        args.insert(args.begin() + 1, "-q");
        TerminalRun quiet = run_on_terminal(args, folder_);
        EXPECT_EQ(quiet.exit_code, 0);
        EXPECT_EQ(quiet.terminal, "");
        args.erase(args.begin() + 1);
        RunResult redirected = kovpack(args);
        EXPECT_EQ(redirected.exit_code, 0);
        EXPECT_EQ(redirected.error_output, "");
    }
}

// --- short DOS names ---

TEST(DosNames, ValidShortNamesAndWhyOthersAreNot)
{
    // An empty problem means that the name is valid as it stands. Lower case is accepted, 8 and 3
    // characters are the limits, and a device name is refused in either case and with an extension
    // as well.
    struct Case {
        const char *part;
        const char *problem;
    } cases[] = {
        {"README.TXT", ""},        {"readme.txt", ""},          {"A", ""},
        {"KOV$DISP.EXE", ""},      {"12345678.123", ""},        {"~TMP{1}.!#%", ""},
        {"123456789", "more than 8 characters before the dot"}, {"A.HTML", "more than 3 characters after the dot"},
        {"A.B.C", "more than one dot"},                          {".PROFILE", "nothing before the dot"},
        {"NAME.", "nothing after the dot"},                      {"MY FILE", "a space"},
        {"A+B.TXT", "a character DOS does not take in a name"},  {"CAF\xc3\xa9", "a character DOS does not take in a name"},
        {"CON", "a DOS device name"},                            {"nul.txt", "a DOS device name"},
        {"COM1.DAT", "a DOS device name"},                       {"..", "an empty or dot name"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kov::short_name_problem(c.part), c.problem) << c.part;
}

TEST(DosNames, MadeNamesAreUniqueInTheirFolderAndSpareValidOnes)
{
    // The order counts. Of two names that DOS takes for the same, the one reserved first keeps its
    // form: readme.txt stays and README.TXT becomes README~1.TXT.
    std::vector<std::vector<std::string>> paths = {
        {"Long Folder", "long file name.txt"},
        {"Long Folder", "long file other.txt"},
        {"Long Folder", "LONGFI~1.TXT"},  // a valid name that a made one must not take
        {"Other", "long file name.txt"},  // another folder counts from 1 again
        {"readme.txt"},
        {"README.TXT"},  // DOS takes it for readme.txt: it gets a name of its own
        {".hidden"},
        {"con"},
        {"a+b;c=d.tar.gz"},
    };
    // All paths are reserved before a short name is asked for. The valid LONGFI~1.TXT comes third;
    // were names given out while reading, the first path would already have taken it.
    kov::ShortNames names;
    for (const auto &path : paths)
        names.reserve(path);
    // A made name takes up to six characters, a tilde and a number. In "a+b;c=d.tar.gz" the
    // refused characters become underscores, the part before the last dot is cut to A_B_C_, and GZ
    // stays as the extension. A leading dot is dropped, so .hidden gives HIDDEN~1.
    std::vector<std::vector<std::string>> expected = {
        {"LONGFO~1", "LONGFI~2.TXT"}, {"LONGFO~1", "LONGFI~3.TXT"}, {"LONGFO~1", "LONGFI~1.TXT"},
        {"Other", "LONGFI~1.TXT"},    {"readme.txt"},               {"README~1.TXT"},
        {"HIDDEN~1"},                 {"CON~1"},                    {"A_B_C_~1.GZ"},
    };
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(names.short_path(paths[i]), expected[i]) << i;
    // Asked again, a name gets the same short name.
    EXPECT_EQ(names.short_path(paths[0]), expected[0]);
}

}  // namespace

namespace {

TEST(ProgressText, BytesPercentSpeedAndTimeLeft)
{
    // With no time passed there is no speed to work out, so the text ends after the percentage.
    EXPECT_EQ(kov::ProgressLine::text(0, 3 << 20, 0.0), "0 B of 3.0 MB  0%");
    // 3 << 19 is half of 3 << 20. Having done 1.5 MB in one second, the other 1.5 MB needs one
    // more, shown as 0:01.
    EXPECT_EQ(kov::ProgressLine::text(3 << 19, 3 << 20, 1.0), "1.5 MB of 3.0 MB  50%  1.5 MB/s  0:01 left");
    // 0.1 percent is cut to 0%. 1000 bytes in 10 seconds make 100 B/s, and the remaining 999000
    // bytes need 9990 seconds, that is 166 minutes and 30 seconds. Units step at 1024, so 1000 is
    // still shown in bytes.
    EXPECT_EQ(kov::ProgressLine::text(1000, 1000000, 10.0), "1000 B of 976.6 KB  0%  100 B/s  166:30 left");
    // An empty total counts as finished and must not lead to a division by zero; the 5 bytes done
    // are held down to the total.
    EXPECT_EQ(kov::ProgressLine::text(5, 0, 1.0), "0 B of 0 B  100%");
}

}  // namespace

namespace {

// The man page names every option each command's table has, and the exit codes;
// groff reads it without a warning where groff is installed.
TEST(KovpackManPage, ListsEveryOptionAndTheExitCodes)
{
    std::string page = e2e::read_text_file(KOVPACK_MAN);
    ASSERT_FALSE(page.empty());
    // The page writes its hyphens as \-, so --dos-names has to be searched for as \-\-dos\-names.
    auto roff = [](std::string text) { return e2e::replace_all(text, "-", "\\-"); };
    // Options come from the commands' own tables, so a new option fails here until the page names
    // it. A new command has to be added to this list by hand.
    for (const kov::CommandInfo *info :
         {&kov::create_info, &kov::list_info, &kov::test_info, &kov::extract_info, &kov::join_info}) {
        EXPECT_NE(page.find(std::string(".SS ") + info->name), std::string::npos) << info->name;
        for (const kov::OptionInfo &option : info->options)
            EXPECT_NE(page.find(roff(std::string("--") + option.long_name)), std::string::npos)
                << info->name << " --" << option.long_name;
    }
    for (const char *code : {".B 0\nDone.", ".B 1\nDone with warnings", ".B 2\nError"})
        EXPECT_NE(page.find(code), std::string::npos) << code;
    // -ww turns on all of groff's warnings and -z drops the formatted page, so whatever arrives on
    // standard error is a complaint about the source. Without groff this part is passed over.
    if (access("/usr/bin/groff", X_OK) == 0) {
        RunResult groff = e2e::run_program("/usr/bin/groff", {"-man", "-ww", "-z", KOVPACK_MAN}, ".", "");
        EXPECT_EQ(groff.exit_code, 0);
        EXPECT_EQ(groff.error_output, "");
    }
}

}  // namespace
