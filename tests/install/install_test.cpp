// install_test.cpp -- make install and make package as a user runs them: the files
// land where a Debian user looks for them, under PREFIX and below DESTDIR, with the
// right modes and the bytes of the build; the .deb holds the same files under /usr.
//
// Each case installs from the build tree of make (cmake --install, cpack), so they
// share a lock: cmake writes its install manifest into that tree.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "host_run.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

enum class Kind { program, data };

// What make install puts below PREFIX, and where each file comes from.
struct InstalledFile {
    std::string path;
    Kind kind;
    std::string built;  // the file of the build it equals after make install (the package
                        // strips kovpack); empty: checked apart
};

std::vector<InstalledFile> installed_files()
{
    const std::string host = HOST_OUTPUT_DIR, dos = DOS_OUTPUT_DIR, source = SOURCE_DIR;
    return {
        {"bin/kovpack", Kind::program, host + "/kovpack"},
        {"lib/kovpack/kovsfxv", Kind::program, host + "/kovsfxv"},
        {"lib/kovpack/kovsfx", Kind::program, host + "/kovsfx"},
        {"lib/kovpack/KOVSFXV.EXE", Kind::data, dos + "/KOVSFXV.EXE"},
        {"lib/kovpack/KOVSFX.EXE", Kind::data, dos + "/KOVSFX.EXE"},
        {"lib/kovpack/KOVCRYPT.COM", Kind::data, dos + "/KOVCRYPT.COM"},
        {"share/man/man1/kovpack.1.gz", Kind::data, ""},
        {"share/doc/kovpack/README.md", Kind::data, source + "/README.md"},
        {"share/doc/kovpack/copyright", Kind::data, source + "/packaging/copyright"},
    };
}

// Every folder on the way to the files, with a final '/', as dpkg-deb lists them.
std::set<std::string> folders_of(const std::vector<InstalledFile> &files, const std::string &prefix)
{
    std::set<std::string> folders;
    for (const InstalledFile &f : files)
        for (fs::path p = fs::path(prefix + "/" + f.path).parent_path(); p != "/" && !p.empty(); p = p.parent_path())
            folders.insert(p.string() + "/");
    return folders;
}

// Files and folders below root, as absolute paths of the installed system.
std::map<std::string, mode_t> tree_of(const fs::path &root)
{
    std::map<std::string, mode_t> entries;
    for (auto &entry : fs::recursive_directory_iterator(root)) {
        struct stat info;
        lstat(entry.path().c_str(), &info);
        std::string path = "/" + fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : "");
        entries[path] = info.st_mode;
    }
    return entries;
}

fs::path clean_folder(const std::string &name)
{
    fs::path folder = fs::path(E2E_WORK_DIR) / "install" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

RunResult run(const fs::path &folder, const std::vector<std::string> &command)
{
    std::vector<std::string> args(command.begin() + 1, command.end());
    return run_program(command[0], args, folder.string(), "", 120);
}

std::string gunzip(const fs::path &file, const fs::path &folder)
{
    return run(folder, {"/bin/gzip", "-d", "-c", file.string()}).output;
}

// ---- make install ----

class Install : public testing::TestWithParam<const char *> {};

TEST_P(Install, PutsEveryFileUnderThePrefixBelowDestdir)
{
    const std::string prefix = GetParam();
    fs::path work = clean_folder(fs::path(prefix).filename().string());
    fs::path destdir = work / "destdir";
    RunResult installed = run(work, {"/usr/bin/env", "DESTDIR=" + destdir.string(), CMAKE_COMMAND, "--install",
                                     BUILD_TREE, "--prefix", prefix});
    ASSERT_EQ(installed.exit_code, 0) << installed.output << installed.error_output;

    std::vector<InstalledFile> files = installed_files();
    std::map<std::string, mode_t> tree = tree_of(destdir);
    std::set<std::string> expected = folders_of(files, prefix);
    for (const InstalledFile &f : files)
        expected.insert(prefix + "/" + f.path);
    std::set<std::string> found;
    for (auto &[path, mode] : tree)
        found.insert(path);
    EXPECT_EQ(found, expected);

    for (const InstalledFile &f : files) {
        std::string path = prefix + "/" + f.path;
        if (!tree.count(path))
            continue;
        EXPECT_EQ(tree[path] & 07777, f.kind == Kind::program ? 0755u : 0644u) << path;
        if (!f.built.empty())
            EXPECT_EQ(read_text_file((destdir.string() + path)), read_text_file(f.built)) << path;
    }
    EXPECT_EQ(gunzip(destdir.string() + prefix + "/share/man/man1/kovpack.1.gz", work),
              read_text_file(SOURCE_DIR "/man/kovpack.1"));
}

// The installed kovpack finds the installed stubs for every kind of --sfx, and the
// Linux self-extractor it makes runs.
TEST_P(Install, KovpackFindsTheInstalledStubs)
{
    const std::string prefix = GetParam();
    fs::path work = clean_folder(fs::path(prefix).filename().string() + "_sfx");
    fs::path destdir = work / "destdir";
    RunResult installed = run(work, {"/usr/bin/env", "DESTDIR=" + destdir.string(), CMAKE_COMMAND, "--install",
                                     BUILD_TREE, "--prefix", prefix});
    ASSERT_EQ(installed.exit_code, 0) << installed.output << installed.error_output;
    const std::string root = destdir.string() + prefix;
    write_binary_file((work / "README.TXT").string(), "installed\n");

    struct Kind {
        const char *sfx, *stub;
    };
    for (Kind kind : {Kind{"linux", "kovsfxv"}, Kind{"linux-compact", "kovsfx"}, Kind{"dos", "KOVSFXV.EXE"},
                      Kind{"dos-compact", "KOVSFX.EXE"}}) {
        SCOPED_TRACE(kind.sfx);
        std::string output = std::string(kind.sfx) + ".sfx";
        RunResult made = run(work, {root + "/bin/kovpack", "create", "-q", "--sfx", kind.sfx, output, "README.TXT"});
        ASSERT_EQ(made.exit_code, 0) << made.output << made.error_output;
        std::string stub = read_text_file(root + "/lib/kovpack/" + kind.stub);
        ASSERT_FALSE(stub.empty());
        EXPECT_EQ(read_text_file((work / output).string()).substr(0, stub.size()), stub);
    }
    RunResult tested = run(work, {(work / "linux.sfx").string(), "-t"});
    EXPECT_EQ(tested.exit_code, 0) << tested.output;
}

INSTANTIATE_TEST_SUITE_P(Prefixes, Install, testing::Values("/usr/local", "/opt/kovpack"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return fs::path(info.param).filename().string();
                         });

// ---- make package ----

std::string field(const fs::path &work, const fs::path &deb, const std::string &name)
{
    std::string value = run(work, {"/usr/bin/dpkg-deb", "-f", deb.string(), name}).output;
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

TEST(Package, HoldsTheInstalledFilesUnderUsr)
{
    fs::path work = clean_folder("package");
    RunResult made = run(work, {CPACK_COMMAND, "--config", BUILD_TREE "/CPackConfig.cmake", "-B", work.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output << made.error_output;
    std::string architecture = run(work, {"/usr/bin/dpkg", "--print-architecture"}).output;
    architecture.erase(architecture.find_last_not_of('\n') + 1);
    fs::path deb = work / ("kovpack_" PACKAGE_VERSION "_" + architecture + ".deb");
    ASSERT_TRUE(fs::exists(deb)) << made.output;

    // dpkg-deb -c: "MODE OWNER SIZE DATE TIME ./PATH" per entry.
    RunResult listing = run(work, {"/usr/bin/dpkg-deb", "-c", deb.string()});
    ASSERT_EQ(listing.exit_code, 0) << listing.error_output;
    std::map<std::string, std::string> entries;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string mode, owner, size, date, time, path;
        words >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        entries[path.substr(1)] = mode;
    }
    std::vector<InstalledFile> files = installed_files();
    std::map<std::string, std::string> expected;
    for (const std::string &folder : folders_of(files, "/usr"))
        expected[folder] = "drwxr-xr-x";
    for (const InstalledFile &f : files)
        expected["/usr/" + f.path] = f.kind == Kind::program ? "-rwxr-xr-x" : "-rw-r--r--";
    EXPECT_EQ(entries, expected);

    EXPECT_EQ(field(work, deb, "Package"), "kovpack");
    EXPECT_EQ(field(work, deb, "Version"), PACKAGE_VERSION);
    EXPECT_EQ(field(work, deb, "Section"), "utils");
    EXPECT_EQ(field(work, deb, "Architecture"), architecture);
    // kovpack is the one dynamic program: its libraries, and nothing for the stubs.
    std::string depends = field(work, deb, "Depends");
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
}

}  // namespace
