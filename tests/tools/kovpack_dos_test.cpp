// kovpack_dos_test.cpp -- self-extractors made with --sfx dos and --sfx dos-compact,
// run in DOSBox: one session, two jobs. The full stub extracts a tree with names
// made short by --dos-names; the compact one runs the built-in line that
// --command-line stored. The files are compared one by one.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "host_run.h"

namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, so a test can name a file several levels down without
// preparing the tree.
void write(const fs::path &path, const std::string &data)
{
    fs::create_directories(path.parent_path());
    e2e::write_binary_file(path.string(), data);
}

TEST(KovpackDos, SelfExtractorsMadeWithSfxRunInDosbox)
{
    fs::path root = fs::path(E2E_WORK_DIR) / "kovpack-dos";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::path source = root / "SOURCE";
    // The keys are paths below SOURCE, and the checks look the expected text up by them.
    // NUMBERS.DAT starts empty here and gets its content before the files are written.
    std::map<std::string, std::string> files = {
        {"IN/README.TXT", "read me\n"},
        {"IN/DATA/NUMBERS.DAT", ""},
        {"IN/Long Folder/long file name.txt", "a long name\n"},
    };
    std::string numbers;
    // The lines run 0, 7, 14 up to 41993, 40411 bytes with the line ends, so no two are alike and
    // a lost or repeated piece shows in the comparison.
    for (int i = 0; i < 6000; ++i)
        numbers += std::to_string(i * 7) + "\r\n";
    files["IN/DATA/NUMBERS.DAT"] = numbers;
    for (const auto &[name, content] : files)
        write(source / name, content);
    fs::create_directories(root / "FULL");
    fs::create_directories(root / "COMPACT");
    // Runs in SOURCE, so members are stored from IN downwards and the ../ outputs land beside
    // SOURCE, in the folders DOSBox runs from.
    auto kovpack = [&](const std::vector<std::string> &args) {
        return e2e::run_program(KOVPACK, args, source.string(), "");
    };
    e2e::RunResult full = kovpack({"create", "--sfx", "dos", "--dos-names", "../FULL/SETUP.EXE", "IN"});
    ASSERT_EQ(full.exit_code, 0) << full.error_output;
    // The second create has no --dos-names, so only names that are short already may stay in IN.
    // The map keeps the removed file's text for the check of the full stub.
    fs::remove_all(source / "IN" / "Long Folder");
    e2e::RunResult compact =
        kovpack({"create", "--sfx", "dos-compact", "--command-line", "-y OUT\\", "../COMPACT/SETUP.EXE", "IN"});
    ASSERT_EQ(compact.exit_code, 0) << compact.error_output;

    std::string error;
    std::vector<e2e::DosResult> results = e2e::run_dosbox_session(
        fs::canonical(root).string(),
        {{"\\FULL", "SETUP.EXE", {"-y", "OUT\\"}, ""}, {"\\COMPACT", "SETUP.EXE", {}, ""}}, 120, error);
    ASSERT_EQ(results.size(), 2u) << error;
    for (const e2e::DosResult &result : results) {
        ASSERT_TRUE(result.finished) << error;
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }
    // DOS writes the short names, upper-cased.
    EXPECT_EQ(e2e::read_text_file((root / "FULL" / "OUT" / "IN" / "README.TXT").string()), files["IN/README.TXT"]);
    EXPECT_EQ(e2e::read_text_file((root / "FULL" / "OUT" / "IN" / "DATA" / "NUMBERS.DAT").string()), numbers);
    // "Long Folder" loses its space, keeps six characters and gets a number: LONGFO~1. In the same
    // way "long file name.txt" becomes LONGFI~1.TXT.
    EXPECT_EQ(e2e::read_text_file((root / "FULL" / "OUT" / "IN" / "LONGFO~1" / "LONGFI~1.TXT").string()),
              files["IN/Long Folder/long file name.txt"])
        << results[0].output;
    EXPECT_EQ(e2e::read_text_file((root / "COMPACT" / "OUT" / "IN" / "README.TXT").string()), files["IN/README.TXT"]);
    EXPECT_EQ(e2e::read_text_file((root / "COMPACT" / "OUT" / "IN" / "DATA" / "NUMBERS.DAT").string()), numbers)
        << results[1].output;
}

}  // namespace

namespace {

// An installer made for the Linux stub (modes, a link, a command in its extended
// headers), its archive put behind KOVSFXV.EXE: DOS extracts it as before, the
// link as an empty file, and runs nothing.
TEST(KovpackDos, LinuxInstallerArchiveBehindTheDosStub)
{
    fs::path root = fs::path(E2E_WORK_DIR) / "kovpack-dos-linux";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::path source = root / "SOURCE";
    write(source / "IN" / "README.TXT", "read me\n");
    write(source / "IN" / "BIN" / "TOOL.SH", "#!/bin/sh\n");
    // Gives the archive an execute mode to carry, which the DOS stub has to pass over.
    fs::permissions(source / "IN" / "BIN" / "TOOL.SH", fs::perms(0755));
    // The target is relative to the link's own folder, so CUR leads to IN/BIN.
    fs::create_directory_symlink("BIN", source / "IN" / "CUR");
    fs::create_directories(root / "FULL");
    auto kovpack = [&](const std::vector<std::string> &args) {
        return e2e::run_program(KOVPACK, args, source.string(), "");
    };
    e2e::RunResult for_linux = kovpack({"create", "-q", "--sfx", "linux", "--run", "./IN/BIN/TOOL.SH", "../setup", "IN"});
    ASSERT_EQ(for_linux.exit_code, 0) << for_linux.error_output;
    fs::path host = fs::path(KOVPACK).parent_path();
    std::string sfx = e2e::read_text_file((root / "setup").string());
    // The self-extractor is the stub followed by the archive, so what lies past the stub's size is
    // the archive alone. The check that follows keeps substr() from throwing or giving an empty
    // archive.
    size_t stub_size = fs::file_size(host / "kovsfxv");
    ASSERT_GT(sfx.size(), stub_size);
    e2e::write_binary_file((root / "ARCHIVE.KOV").string(), sfx.substr(stub_size));
    e2e::RunResult joined = kovpack({"join", (host.parent_path() / "dos" / "KOVSFXV.EXE").string(), "../ARCHIVE.KOV",
                                     "../FULL/SETUP.EXE"});
    ASSERT_EQ(joined.exit_code, 0) << joined.error_output;

    std::string error;
    std::vector<e2e::DosResult> results =
        e2e::run_dosbox_session(fs::canonical(root).string(), {{"\\FULL", "SETUP.EXE", {"-y", "OUT\\"}, ""}}, 120, error);
    ASSERT_EQ(results.size(), 1u) << error;
    ASSERT_TRUE(results[0].finished) << error;
    EXPECT_EQ(results[0].exit_code, 0) << results[0].output;
    // "Running" is what the Linux stub prints before it starts the stored command, so its absence
    // shows that the command was passed over.
    EXPECT_EQ(results[0].output.find("Running"), std::string::npos) << results[0].output;
    EXPECT_EQ(e2e::read_text_file((root / "FULL" / "OUT" / "IN" / "README.TXT").string()), "read me\n");
    EXPECT_EQ(e2e::read_text_file((root / "FULL" / "OUT" / "IN" / "BIN" / "TOOL.SH").string()), "#!/bin/sh\n");
    // A hard check, because file_size() throws when the file is missing.
    ASSERT_TRUE(fs::is_regular_file(root / "FULL" / "OUT" / "IN" / "CUR")) << results[0].output;
    EXPECT_EQ(fs::file_size(root / "FULL" / "OUT" / "IN" / "CUR"), 0u);
}

}  // namespace
