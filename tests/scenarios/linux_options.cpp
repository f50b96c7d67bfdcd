// linux_options.cpp -- the Linux self-extractors' long options beside the DOS
// switches, and the archive's command run after an extraction that ended well.
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"
#include "unix_records.h"

using namespace e2e;
using namespace kov_records;
using kov::Bytes;
using kov::MemberSpec;
using kov::stored_member;
using kov::to_bytes;

namespace {

// These 8 bytes also appear as literal size columns in the expected listing of
// linux_list_makes_no_target, so a change of length has to be carried over there; the CRC in that
// line is computed from this constant and follows by itself.
const Bytes readme = to_bytes("read me\n");
// Writes its arguments to RAN.TXT and exits with its first argument.
const Bytes install_script = to_bytes("#!/bin/sh\necho \"$@\" > RAN.TXT\nexit \"$1\"\n");

// The mode travels in an extended header of the member itself, and linux_run_command checks that
// it arrives on the extracted script through .mode = 0755. The literal is octal, so its leading
// zero matters.
MemberSpec executable(const std::string &name, const Bytes &content)
{
    MemberSpec member = stored_member(name, content);
    member.extended_headers = {extended_header({mode_record(0755)})};
    return member;
}

// The command goes into the main header, not into a member, with each argument kept as its own
// string. The two members are the same whatever the command names, which is how a command such as
// ./SETUP.SH comes to point at nothing. Their order is fixed too: the expected text in
// add_commands lists README.TXT before INSTALL.SH.
Bytes installer(const std::vector<std::string> &command)
{
    kov::MainHeaderSpec main;
    main.extended_headers = {extended_header({run_record(command)})};
    return archive_of({stored_member("README.TXT", readme), executable("INSTALL.SH", install_script)}, main);
}

// A target path as the Linux program shows it: padded in its DOS form, then with '/'.
std::string host_target(const std::string &name, const std::string &dos_target)
{
    std::string line = extracting(name, dos_target);
    // Only the part after the first " to " is converted, 4 being the length of that separator. For
    // DOCS\NOTES.TXT the member name at the front keeps its backslash while the target becomes
    // out/new/DOCS/NOTES.TXT. One character replaces one, so the padding made for the DOS form
    // keeps its width. The line has to contain " to ", and the member name must not.
    for (size_t at = line.find(" to ") + 4; at < line.size(); ++at)
        if (line[at] == '\\')
            line[at] = '/';
    return line;
}

// Each scenario in this file passes through here, so the initializers leave .target out; a value
// given there would be overwritten. The other fields, .program among them, come back as they were.
Scenario host(Scenario s)
{
    s.target = Target::host_only;
    return s;
}

// The scenarios share one archive that stores no command, so none of the expected outputs has a
// "Running" line. One member lies in a directory and one does not, which lets the path conversion
// show in the first and keeps the second as the plain case.
void add_long_options(std::vector<Scenario> &list)
{
    Bytes archive = archive_of({stored_member("DOCS\\NOTES.TXT", readme), stored_member("README.TXT", readme)});
    // The version line is the whole output: no banner or processing line comes before it, although
    // the archive is there. The next scenario expects the same of the compact program, which has a
    // version text of its own.
    list.push_back(host({.name = "linux_version", .archive = archive, .args = {"--version"}, .output = "KOVSFXV 2.60\n"}));
    list.push_back(host({.name = "compact_linux_version",
                         .archive = archive,
                         .args = {"--version"},
                         .output = "KOVSFX 2.50a\n",
                         .program = Program::compact}));
    // --target: the folder is made, members go below it, and the paths shown are
    // the host's.
    list.push_back(host({.name = "linux_target",
                         .archive = archive,
                         .args = {"-y", "--target", "out/new"},
                         .output = standard_processing() + host_target("DOCS\\NOTES.TXT", "out/new/DOCS\\NOTES.TXT") +
                                   stored_progress() + ok() + host_target("README.TXT", "out/new/README.TXT") +
                                   stored_progress() + ok() + "    2 file(s)\n",
                         .files = {{.path = "out/new/DOCS/NOTES.TXT", .content = readme},
                                   {.path = "out/new/README.TXT", .content = readme}},
                         .exact_tree = true}));
    // Here the directory is joined to the option with '=', while linux_target passes it as a
    // separate argument. Naming README.TXT limits the run to one member, hence the count of 1. In
    // the progress text each figure is five characters wide, as in " 100%", and is followed by
    // five backspaces; "OK   " is padded to five so that it covers the last figure.
    list.push_back(host({.name = "compact_linux_target",
                         .archive = archive,
                         .args = {"-y", "--target=out/new", "README.TXT"},
                         .output = compact_processing(standard_stamp) + "Extracting README.TXT   to out/new/README.TXT, " +
                                   "   0%\b\b\b\b\b 100%\b\b\b\b\b 100%\b\b\b\b\bOK   \n     1 file(s)\n",
                         .files = {{.path = "out/new/README.TXT", .content = readme}},
                         .program = Program::compact,
                         .exact_tree = true}));
    // The existing-file messages show the target the same way.
    list.push_back(host({.name = "linux_target_in_messages",
                         .archive = archive,
                         .args = {"-y", "-n", "--target", "out"},
                         .output = standard_processing() + "out/DOCS/NOTES.TXT         exists, Skipped DOCS\\NOTES.TXT\n" +
                                   "out/README.TXT exists, Skipped README.TXT\n    0 file(s)\n\nFound     1 error(s)!\n",
                         .exit_code = 1,
                         .setup = {{.path = "out/DOCS/NOTES.TXT", .content = to_bytes("old")},
                                   {.path = "out/README.TXT", .content = to_bytes("old")}},
                         .files = {{.path = "out/README.TXT", .content = to_bytes("old")}},
                         .exact_tree = true}));
    // The compact program takes both switches in one argument, -yn. A skipped file is no error to
    // it: there is no "Found" line and no exit code is set, whereas linux_target_in_messages
    // expects one error and exit code 1 for its skipped files.
    list.push_back(host({.name = "compact_linux_target_in_messages",
                         .archive = archive,
                         .args = {"-yn", "--target", "out", "README.TXT"},
                         .output = compact_processing(standard_stamp) + "out/README.TXT exists, Skipped README.TXT\n" +
                                   "     0 file(s)\n",
                         .setup = {{.path = "out/README.TXT", .content = to_bytes("old")}},
                         .files = {{.path = "out/README.TXT", .content = to_bytes("old")}},
                         .program = Program::compact,
                         .exact_tree = true}));
    // --list and --check are -l and -t, --quiet is -i; a listing makes no folder.
    list.push_back(host({.name = "linux_check_quiet",
                         .archive = archive,
                         .args = {"--check", "--quiet"},
                         .output = standard_processing() + testing_line("DOCS\\NOTES.TXT") + ok() +
                                   testing_line("README.TXT") + ok() + "    2 file(s)\n",
                         .exact_tree = true}));
    // The member is stored, so both sizes are 8 and the ratio is 8 / 8 = 1.000. Only README.TXT is
    // named, so DOCS\NOTES.TXT is missing from both the lines and the totals.
    list.push_back(host({.name = "linux_list_makes_no_target",
                         .archive = archive,
                         .args = {"--list", "--target", "never", "README.TXT"},
                         .output = standard_processing() + "Filename     " + list_columns + list_rule +
                                   "README.TXT            8          8 1.000 97-11-16 12:00:00 " + hex8(kov::crc32_of(readme)) +
                                   " A--W B 0   \n" + totals_rule + "    1 files           8          8 1.000 \n",
                         .files = {{.path = "never", .absent = true}},
                         .exact_tree = true}));
    // Unknown long options are the DOS parser's, as before.
    list.push_back(host({.name = "linux_unknown_option",
                         .archive = archive,
                         .args = {"--everything"},
                         .output = banner() + "\nInvalid switch: --everything\n",
                         .exit_code = 7,
                         .exact_tree = true}));
}

// The script leaves the evidence: RAN.TXT exists only if it ran, its content shows the arguments
// it received, and the exit code repeats the first of them. Scenarios in which nothing may run
// therefore either list RAN.TXT as absent or would show a different exit code. The "Running" line
// is expected after the file count, once extraction is over.
void add_commands(std::vector<Scenario> &list)
{
    // The stored 4 becomes the script's exit code. No other outcome expected in this file uses 4,
    // so it can only have come from the command.
    Bytes archive = installer({"./INSTALL.SH", "4"});
    // This fits each archive made by installer, since the members and their order are the same in
    // all of them. It holds for extraction into the current directory by the default program; runs
    // with --target, with -t or with the compact program spell out their own text.
    std::string extracted = standard_processing() + extracting("README.TXT") + stored_progress() + ok() +
                            extracting("INSTALL.SH") + stored_progress() + ok() + "    2 file(s)\n";
    // The command's exit code is the run's; the arguments after "--" follow the stored ones.
    list.push_back(host({.name = "linux_run_command",
                         .archive = archive,
                         .args = {"-y", "--", "--prefix", "/opt/a b"},
                         .output = extracted + "Running ./INSTALL.SH 4 --prefix /opt/a b\n",
                         .exit_code = 4,
                         .files = {{.path = "RAN.TXT", .content = to_bytes("4 --prefix /opt/a b\n")},
                                   {.path = "INSTALL.SH", .content = install_script, .mode = 0755},
                                   {.path = "README.TXT", .content = readme}},
                         .exact_tree = true}));
    // The script writes RAN.TXT by a relative name, so finding it at app/RAN.TXT shows that the
    // command runs with the target as its current directory. The name is stored without "./" and
    // is still found there, and the "Running" line shows it as stored. The argument 0 makes the
    // run end with success.
    list.push_back(host({.name = "linux_run_in_target",
                         .archive = installer({"INSTALL.SH", "0"}),
                         .args = {"-y", "--target", "app"},
                         .output = standard_processing() + extracting("README.TXT", "app/README.TXT") + stored_progress() +
                                   ok() + extracting("INSTALL.SH", "app/INSTALL.SH") + stored_progress() + ok() +
                                   "    2 file(s)\nRunning INSTALL.SH 0\n",
                         .files = {{.path = "app/RAN.TXT", .content = to_bytes("0\n")},
                                   {.path = "app/INSTALL.SH", .content = install_script},
                                   {.path = "app/README.TXT", .content = readme}},
                         .exact_tree = true}));
    list.push_back(host({.name = "compact_linux_run_command",
                         .archive = archive,
                         .args = {"-y", "--", "x"},
                         .output = compact_processing(standard_stamp) + "Extracting README.TXT, " +
                                   "   0%\b\b\b\b\b 100%\b\b\b\b\b 100%\b\b\b\b\bOK   \n" + "Extracting INSTALL.SH, " +
                                   "   0%\b\b\b\b\b 100%\b\b\b\b\b 100%\b\b\b\b\bOK   \n     2 file(s)\n" +
                                   "Running ./INSTALL.SH 4 x\n",
                         .exit_code = 4,
                         .files = {{.path = "RAN.TXT", .content = to_bytes("4 x\n")}, {.path = "INSTALL.SH", .content = install_script}, {.path = "README.TXT", .content = readme}},
                         .program = Program::compact,
                         .exact_tree = true}));
    // The most arguments the command takes, in a line longer than 4096 characters:
    // all of them run, as the line shows them. One more is refused before anything
    // is extracted, as the parser refuses too many names.
    std::vector<std::string> most = {"-y", "--", "0"};
    std::string shown = "0";
    // The "0" already in the list is argument 1, so counting from 2 to 256 gives exactly 256
    // arguments after "--". Together they make a text of 6780 characters, well over 4096. The
    // number within each argument makes a lost or misplaced one visible.
    for (int i = 2; i <= 256; ++i) {
        most.push_back("argument" + std::to_string(i) + "-of-the-command");
        // Taking the text from the list itself keeps the expected line and the real arguments from
        // drifting apart.
        shown += " " + most.back();
    }
    // No argument is stored, so the "0" from the command line is the first one the script sees and
    // becomes its exit code. With the archive above, the stored 4 would come first.
    Bytes bare = installer({"./INSTALL.SH"});
    list.push_back(host({.name = "linux_run_command_with_the_most_arguments",
                         .archive = bare,
                         .args = most,
                         .output = extracted + "Running ./INSTALL.SH " + shown + "\n",
                         .files = {{.path = "RAN.TXT", .content = to_bytes(shown + "\n")},
                                   {.path = "INSTALL.SH", .content = install_script}, {.path = "README.TXT", .content = readme}},
                         .exact_tree = true}));
    std::vector<std::string> too_many = most;
    too_many.push_back("257");
    // The refusal follows the banner directly, without a processing line, and shares exit code 7
    // with the unknown option.
    list.push_back(host({.name = "linux_too_many_command_arguments",
                         .archive = bare,
                         .args = too_many,
                         .output = banner() + "\nArg table overflow\n",
                         .exit_code = 7,
                         .exact_tree = true}));
    // The compact program gets as far as its archive line before it refuses, and it has its own
    // message and exit code 1.
    list.push_back(host({.name = "compact_linux_too_many_command_arguments",
                         .archive = bare,
                         .args = too_many,
                         .output = compact_banner() + "Processing archive: @SFX@\n\nToo many arguments\n",
                         .exit_code = 1,
                         .program = Program::compact,
                         .exact_tree = true}));
    // --noexec, -t, -l and a failed extraction run nothing.
    list.push_back(host({.name = "linux_noexec",
                         .archive = archive,
                         .args = {"-y", "--noexec"},
                         .output = extracted,
                         .files = {{.path = "RAN.TXT", .absent = true}, {.path = "INSTALL.SH", .content = install_script}, {.path = "README.TXT", .content = readme}},
                         .exact_tree = true}));
    // Without --quiet the progress appears in each testing line, unlike in linux_check_quiet. Had
    // the stored command run, the exit code would be 4.
    list.push_back(host({.name = "linux_test_runs_nothing",
                         .archive = archive,
                         .args = {"-t"},
                         .output = standard_processing() + testing_line("README.TXT") + stored_progress() + ok() +
                                   testing_line("INSTALL.SH") + stored_progress() + ok() + "    2 file(s)\n",
                         .exact_tree = true}));
    // The header is built by hand because installer packs only intact members.
    kov::MainHeaderSpec main;
    main.extended_headers = {extended_header({run_record({"./INSTALL.SH", "0"})})};
    MemberSpec damaged = stored_member("README.TXT", readme);
    // The content stays as it is and only the recorded CRC is wrong, so the member is written to
    // the end before "CRC error!" appears. It is then left out of the file count, and README.TXT
    // must not remain.
    damaged.file_crc = 0;
    // INSTALL.SH comes first and extracts well, so the command could be started; only the later
    // failure holds it back. Its argument 0 would turn the expected exit code 3 into success if it
    // ran after all.
    list.push_back(host({.name = "linux_failed_extraction_runs_nothing",
                         .archive = archive_of({executable("INSTALL.SH", install_script), damaged}, main),
                         .args = {"-y"},
                         .output = standard_processing() + extracting("INSTALL.SH") + stored_progress() + ok() +
                                   extracting("README.TXT") + stored_progress() + "CRC error!\n" + "    1 file(s)\n" +
                                   "\nFound     1 error(s)!\n",
                         .exit_code = 3,
                         .files = {{.path = "RAN.TXT", .absent = true}, {.path = "README.TXT", .absent = true},
                                   {.path = "INSTALL.SH", .content = install_script}},
                         .exact_tree = true}));
    // A command that is not there: said, and the cannot-open exit code.
    list.push_back(host({.name = "linux_run_missing_command",
                         .archive = installer({"./SETUP.SH"}),
                         .args = {"-y"},
                         .output = extracted + "Running ./SETUP.SH\n\nCan't run ./SETUP.SH\n",
                         .exit_code = 6,
                         .files = {{.path = "INSTALL.SH", .content = install_script}, {.path = "README.TXT", .content = readme}},
                         .exact_tree = true}));
    // The shell would create RAN.TXT if it were started, so the absence of that file shows the
    // refusal. The "Running" line is still printed first, the message repeats the whole command
    // with its arguments, and the exit code is the 6 of a missing command.
    list.push_back(host({.name = "linux_run_absolute_refused",
                         .archive = installer({"/bin/sh", "-c", "echo x > RAN.TXT"}),
                         .args = {"-y"},
                         .output = extracted + "Running /bin/sh -c echo x > RAN.TXT\n\nCan't run /bin/sh -c echo x > RAN.TXT\n",
                         .exit_code = 6,
                         .files = {{.path = "RAN.TXT", .absent = true}, {.path = "INSTALL.SH", .content = install_script}, {.path = "README.TXT", .content = readme}},
                         .exact_tree = true}));
}

std::vector<Scenario> make()
{
    std::vector<Scenario> list;
    add_long_options(list);
    add_commands(list);
    return list;
}

// This stays below the constants: objects in one file are initialized in the order of their
// definitions, so readme and install_script are ready even if make is called during registration.
const Register registered(make);

}  // namespace
