// kovpack_unix_test.cpp -- Unix modes, symbolic links and the command after
// extraction: stored by kovpack create for the Linux stubs, left out for the DOS
// ones, shown by list -v, and applied by kovpack extract and the Linux stub with the
// same rules (hostile links refused, nothing made outside the target).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "host_run.h"
#include "scenario_files.h"
#include "unix_records.h"

namespace fs = std::filesystem;
using e2e::RunResult;
using kov::Bytes;
using kov::MemberSpec;

namespace {

// lstat() reports on a link itself and not on its target. The mask drops the file type and keeps
// the permission and special bits; the result for a missing file lies above 07777, so it cannot
// equal a real mode.
unsigned mode_of(const fs::path &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
}

class KovpackUnix : public testing::Test {
protected:
    // Each test gets its own emptied folder. OUT is the usual target, and OUTSIDE beside it must
    // stay empty when links try to lead there.
    void SetUp() override
    {
        folder_ = fs::path(E2E_WORK_DIR) / "kovpack_unix" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "OUT");
        fs::create_directories(folder_ / "OUTSIDE");
    }
    RunResult kovpack(const std::vector<std::string> &args) { return e2e::run_program(KOVPACK, args, folder_.string(), ""); }
    // Starts a self-extractor made in the test folder, with that folder as its current one, so a
    // relative --target lands there too.
    RunResult run(const std::string &program, const std::vector<std::string> &args)
    {
        return e2e::run_program((folder_ / program).string(), args, folder_.string(), "");
    }
    void write(const fs::path &path, const std::string &text, unsigned mode)
    {
        fs::create_directories(path.parent_path());
        e2e::write_binary_file(path.string(), text);
        // The mode is set after writing: one given at creation would be cut by the umask, and a
        // read-only file could not be filled afterwards.
        chmod(path.c_str(), mode);
    }
    std::vector<std::string> names_in(const fs::path &root) const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::recursive_directory_iterator(root))
            names.push_back(entry.path().lexically_relative(root).string());  // links not followed
        std::sort(names.begin(), names.end());
        return names;
    }
    // A tree with an executable, a script, a read-only file, a private folder and
    // relative links to a file and to a folder.
    void make_tree()
    {
        fs::path app = folder_ / "app";
        write(app / "bin" / "tool", "#!/bin/sh\necho tool\n", 0755);
        // The script leaves its arguments in installed.txt in its current folder, which later
        // proves that it ran, where, and with which words.
        write(app / "install.sh", "#!/bin/sh\necho \"$@\" > installed.txt\nexit 0\n", 0750);
        write(app / "share" / "fixed.txt", "fixed\n", 0444);
        write(app / "private" / "key", "key\n", 0600);
        chmod((app / "private").c_str(), 0700);
        // Link targets are relative to the link's folder: share/tool leads to bin/tool, and docs
        // leads to share beside it.
        fs::create_symlink("../bin/tool", app / "share" / "tool");
        fs::create_directory_symlink("share", app / "docs");
    }
    // Checks a tree extracted from make_tree(), with root standing for app. The umask is taken off
    // each stored mode, as for newly made files: with a umask of 027, 0755 is expected as 0750.
    void expect_tree(const fs::path &root)
    {
        unsigned mask = e2e::process_umask();
        EXPECT_EQ(mode_of(root / "bin" / "tool"), 0755u & ~mask);
        EXPECT_EQ(mode_of(root / "install.sh"), 0750u & ~mask);
        EXPECT_EQ(mode_of(root / "share" / "fixed.txt"), 0444u & ~mask);
        EXPECT_EQ(mode_of(root / "private" / "key"), 0600u & ~mask);
        EXPECT_EQ(mode_of(root / "private"), 0700u & ~mask);
        // A hard check, because read_symlink() throws when the path is no link.
        ASSERT_TRUE(fs::is_symlink(root / "share" / "tool"));
        EXPECT_EQ(fs::read_symlink(root / "share" / "tool"), "../bin/tool");
        ASSERT_TRUE(fs::is_symlink(root / "docs"));
        EXPECT_EQ(fs::read_symlink(root / "docs"), "share");
        // This path goes through both links, docs to share and then tool to ../bin/tool, so it
        // reads the script only if the two work together.
        EXPECT_EQ(e2e::read_text_file((root / "docs" / "tool").string()), "#!/bin/sh\necho tool\n");
    }

    fs::path folder_;
};

TEST_F(KovpackUnix, ModesLinksAndTheCommandThroughCreateListExtractAndTheStub)
{
    make_tree();
    // app/. stores what is in the folder without the name app, which is why the tree is expected
    // directly in OUT and in the target. The quotes make "/opt/my app" one word.
    RunResult created =
        kovpack({"create", "-q", "--sfx", "linux", "--run", "./install.sh --prefix '/opt/my app'", "setup", "app/."});
    ASSERT_EQ(created.exit_code, 0) << created.error_output;
    EXPECT_EQ(created.error_output, "");

    RunResult listed = kovpack({"list", "-v", "setup"});
    ASSERT_EQ(listed.exit_code, 0) << listed.error_output;
    // The command is shown after it was split into words, so the quotes are gone.
    EXPECT_NE(listed.output.find("command after extraction: ./install.sh --prefix /opt/my app\n"), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find(" attr mode\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("A--W 0755\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("A--W link -> ../bin/tool\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("A--W link -> share\n"), std::string::npos) << listed.output;

    RunResult extracted = kovpack({"extract", "-C", "OUT", "setup"});  // -q would leave out the lines
    ASSERT_EQ(extracted.exit_code, 0) << extracted.error_output;
    EXPECT_NE(extracted.output.find("Linking share\\tool -> ../bin/tool  OK\n"), std::string::npos) << extracted.output;
    expect_tree(folder_ / "OUT");
    EXPECT_FALSE(fs::exists(folder_ / "OUT" / "installed.txt")) << "kovpack extract runs no command";

    // The target's folders do not exist yet and are made on the way. What follows -- is not for
    // the stub: it is put behind the stored words of the command.
    RunResult installed = run("setup", {"-y", "--target", "stage/opt/app", "--", "--verbose"});
    ASSERT_EQ(installed.exit_code, 0) << installed.output;
    EXPECT_NE(installed.output.find("Running ./install.sh --prefix /opt/my app --verbose\n"), std::string::npos)
        << installed.output;
    expect_tree(folder_ / "stage" / "opt" / "app");
    // The file lies in the target folder, so the command ran with that as its current folder, and
    // its stored arguments came before the added one.
    EXPECT_EQ(e2e::read_text_file((folder_ / "stage" / "opt" / "app" / "installed.txt").string()),
              "--prefix /opt/my app --verbose\n");
}

TEST_F(KovpackUnix, DosStubsLeaveLinksOutWithOneLine)
{
    make_tree();
    fs::remove(folder_ / "app" / "install.sh");  // not a short name
    fs::remove_all(folder_ / "app" / "private");
    // A stub beginning with MZ is a DOS program (the sanitizer tree builds none).
    std::string stub = std::string("MZ") + std::string(510, '\0');
    stub[4] = 1;  // one page of 512 bytes: the image ends where the archive starts
    e2e::write_binary_file((folder_ / "STUB.EXE").string(), stub);
    RunResult created = kovpack({"create", "-q", "-s", "STUB.EXE", "SETUP.EXE", "app/."});
    // The links left out, share/tool and docs, are reported on standard error but keep exit code
    // 0. The same tree with --strict gives 1 further down.
    EXPECT_EQ(created.exit_code, 0) << created.error_output;
    EXPECT_EQ(created.error_output,
              "kovpack: 2 symbolic link(s) inside folders not stored: only the Linux self-extractors make them\n");
    RunResult listed = kovpack({"list", "-v", "SETUP.EXE"});
    ASSERT_EQ(listed.exit_code, 0) << listed.error_output;
    EXPECT_EQ(listed.output.find("link"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("0755"), std::string::npos) << "no modes for a DOS stub\n" << listed.output;

    RunResult strict = kovpack({"create", "-q", "--strict", "-s", "STUB.EXE", "SETUP2.EXE", "app/."});
    EXPECT_EQ(strict.exit_code, 1) << strict.error_output;

    // The refusal must come before the output file is made, as the check for SETUP3.EXE shows.
    RunResult command = kovpack({"create", "-q", "-s", "STUB.EXE", "--run", "INSTALL.BAT", "SETUP3.EXE", "app/."});
    EXPECT_EQ(command.exit_code, 2);
    EXPECT_EQ(command.error_output, "kovpack: --run: the DOS self-extractors run no command after extracting\n");
    EXPECT_FALSE(fs::exists(folder_ / "SETUP3.EXE"));
}

TEST_F(KovpackUnix, CommandsThatCannotBeStored)
{
    write(folder_ / "app" / "a.txt", "a\n", 0644);
    // Each command is paired with a part of the message it must give: an absolute program path, no
    // words at all, a quote never closed, and a word that is empty once its quotes are removed.
    const std::pair<const char *, const char *> cases[] = {
        {"/bin/sh -c x", "its program must be a path inside the extraction folder, not /bin/sh"},
        {"", "it names no program"},
        {"'open", "a quote is left open"},
        {"./x ''", "an empty word"},
    };
    for (const auto &[command, problem] : cases) {
        RunResult created = kovpack({"create", "-q", "--sfx", "linux", "--run", command, "setup", "app"});
        EXPECT_EQ(created.exit_code, 2) << command;
        EXPECT_NE(created.error_output.find(problem), std::string::npos) << command << ": " << created.error_output;
    }
    // A link that the stubs will refuse is stored, with a warning.
    fs::create_symlink("/etc/passwd", folder_ / "app" / "passwd");
    RunResult created = kovpack({"create", "-q", "--sfx", "linux", "setup", "app"});
    // Exit code 1 stands for a warning, unlike the 2 of the refused commands above.
    EXPECT_EQ(created.exit_code, 1);
    EXPECT_NE(created.error_output.find("app/passwd: its target /etc/passwd leaves the extraction folder"),
              std::string::npos)
        << created.error_output;
}

TEST_F(KovpackUnix, SpecialBitsOnlyWhenAskedFor)
{
    write(folder_ / "app" / "suid", "x\n", 0755);
    // Adds the set-user-ID bit to a file that is otherwise 0755, so the two runs below differ only
    // in whether that bit is stored.
    chmod((folder_ / "app" / "suid").c_str(), 04755);
    // The first option repeats -q and changes nothing, so one argument list serves both runs: 0755
    // is expected without --special-modes and 4755 with it. The second run replaces the setup file
    // of the first.
    for (const auto &[option, shown] : {std::pair<std::string, std::string>{"-q", " 0755\n"}, {"--special-modes", " 4755\n"}}) {
        RunResult created = kovpack({"create", "-q", option, "--sfx", "linux", "setup", "app"});
        ASSERT_EQ(created.exit_code, 0) << created.error_output;
        RunResult listed = kovpack({"list", "-v", "setup"});
        size_t line = listed.output.find("app\\suid ");
        ASSERT_NE(line, std::string::npos) << listed.output;
        // The mode is the last column. Six characters starting five before the newline are a
        // space, four digits and the newline itself.
        EXPECT_EQ(listed.output.substr(listed.output.find('\n', line) - 5, 6), shown) << option << "\n" << listed.output;
    }
}

// The hostile links of the Linux stub's table, through kovpack extract.
MemberSpec link_member(const std::string &name, const std::string &target)
{
    // A link is a member without content; its target travels in a record of the extended header.
    MemberSpec member = kov::stored_member(name, {});
    member.extended_headers = {kov_records::extended_header({kov_records::link_record(target)})};
    return member;
}

MemberSpec folder_member(const std::string &name)
{
    MemberSpec member;
    member.name = name;
    member.file_type = kov::type_directory;
    member.file_attributes = 0x10;
    return member;
}

// One archive and what must be left after extracting it. The tree lists every path in OUT, so a
// link that was refused must be missing from it; links holds those that must exist, with their
// targets.
struct HostileLink {
    const char *name;
    std::vector<MemberSpec> members;
    std::vector<std::string> tree;  // what OUT holds afterwards
    std::vector<std::pair<std::string, std::string>> links;
    int exit_code;
};

TEST_F(KovpackUnix, HostileLinksAreNotMade)
{
    const HostileLink cases[] = {
        {"absolute", {link_member("passwd", "/etc/passwd")}, {}, {}, 2},
        {"out of the root", {link_member("sub\\up", "../../OUTSIDE"), link_member("sub\\ok", "../sub")},
         {"sub", "sub/ok"}, {{"sub/ok", "../sub"}}, 2},
        {"chain out of the root", {link_member("a\\up", ".."), link_member("x", "a/up/../..")},
         {"a", "a/up"}, {{"a/up", ".."}}, 2},
        {"member below a link", {link_member("e", "sub"), kov::stored_member("e\\f.txt", kov::to_bytes("f"))},
         {"e", "e/f.txt"}, {}, 2},
        {"link replaced by a folder", {link_member("l", "sub"), folder_member("l")}, {"l"}, {}, 2},
        {"inside", {kov::stored_member("v1\\a.txt", kov::to_bytes("a")), link_member("cur", "v1")},
         {"cur", "v1", "v1/a.txt"}, {{"cur", "v1"}}, 0},
    };
    // The cases share the folders, so OUT is made anew for each, while OUTSIDE has to stay empty
    // through all of them.
    for (const HostileLink &c : cases) {
        fs::remove_all(folder_ / "OUT");
        fs::create_directories(folder_ / "OUT");
        kov::ArchiveBuilder builder;
        for (const MemberSpec &m : c.members)
            builder.add(m);
        Bytes bytes = builder.finish();
        e2e::write_binary_file((folder_ / "LINKS.KOV").string(), std::string(bytes.begin(), bytes.end()));
        RunResult extracted = kovpack({"extract", "-q", "-C", "OUT", "LINKS.KOV"});
        EXPECT_EQ(extracted.exit_code, c.exit_code) << c.name << ": " << extracted.error_output;
        // The whole tree is compared, so an unexpected file fails the case just as a missing one
        // does.
        EXPECT_EQ(names_in(folder_ / "OUT"), c.tree) << c.name;
        for (const auto &[path, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(folder_ / "OUT" / path)) << c.name << ": " << path;
            EXPECT_EQ(fs::read_symlink(folder_ / "OUT" / path).string(), target) << c.name;
        }
        EXPECT_TRUE(fs::is_empty(folder_ / "OUTSIDE")) << c.name;
    }
}

}  // namespace
