// command_line.cpp -- the command line as the user meets it: the built-in line,
// list files, names that cannot be stored, quiet mode and bad switches.
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"

using namespace e2e;
using kov::dos_stamp;
using kov::to_bytes;

namespace {


const std::string figures_b = "         2          2 1.000 97-11-16 12:00:00 " + hex8(kov::crc32_of(to_bytes("bb"))) +
                              " A--W B+0   \n";
const std::string figures_a = "         3          3 1.000 97-11-16 12:00:00 " + hex8(kov::crc32_of(to_bytes("aaa"))) +
                              " A--W B 0   \n";
const std::string columns = list_columns + list_rule;
const std::string &rule = totals_rule;

std::string plain_listing(bool b, bool a)
{
    std::string text = "Filename     " + columns;
    if (b)
        text += "B.TXT        " + figures_b;
    if (a)
        text += "A.TXT        " + figures_a;
    int files = int(b) + int(a);
    char totals[64];
    std::snprintf(totals, sizeof totals, "%5d files  %10d %10d %s \n", files, 2 * b + 3 * a, 2 * b + 3 * a,
                  files ? "1.000" : "0.000");
    return text + rule + totals;
}

kov::Bytes crc_error_archive()
{
    kov::ArchiveBuilder builder{kov::MainHeaderSpec{}};
    kov::MemberSpec bad = kov::stored_member("BAD.TXT", to_bytes("data"));
    bad.header_crc = 0x0BADC0DE;
    builder.add(bad);
    return builder.finish();
}

// A list file of 16001 patterns: the first selects SUB\B.TXT, the last one finds
// the NameStore full.
std::string full_list_file()
{
    std::string text = "B.TXT\n";
    char line[16];
    for (int i = 1; i < 16000; ++i) {
        std::snprintf(line, sizeof line, "L%05d.TXT\n", i);
        text += line;
    }
    return text + "OVER.TXT\n";
}

void add_builtin_and_list_files(std::vector<Scenario> &list)
{
    // Several switches and a directory on the built-in line, separated by runs of
    // blanks; the comment is shown from the line after it.
    list.push_back({.name = "builtin_line_with_directory_and_switches",
                    .archive = two_member_archive("))-v  -n -y OUT\\\nWelcome to the tools.\n"),
                    .output = standard_processing() + "Welcome to the tools.\n" +
                              "Sequence/Pathname/Comment\nRev Host OS  " + columns + "002) A.TXT\n 6  MS-DOS   " +
                              figures_a + rule + "    1 files           3          3 1.000 \n",
                    .setup = {{.path = "OUT/SUB/B.TXT", .content = to_bytes("old")}}});
    // A bad switch on the built-in line is as fatal as on the command line.
    list.push_back({.name = "builtin_line_with_a_bad_switch",
                    .archive = two_member_archive("))-l -q\n"),
                    .output = banner() + "\nInvalid switch: -q\n",
                    .exit_code = 7});

    list.push_back({.name = "list_file_patterns",
                    .archive = two_member_archive(),
                    .args = {"-l", "!LIST.TXT"},
                    .output = standard_processing() + plain_listing(false, true),
                    .setup = {{.path = "LIST.TXT", .content = to_bytes("  A.TXT \n\n \t\n\tNONE.TXT\t\n")}}});
    list.push_back({.name = "list_file_missing",
                    .archive = two_member_archive(),
                    .args = {"-l", "!NOFILE.TXT"},
                    .output = banner() + "\nCan't open NOFILE.TXT\n",
                    .exit_code = 6});
    list.push_back({.name = "list_file_without_a_name",
                    .archive = two_member_archive(),
                    .args = {"-l", "!"},
                    .output = banner() + "\nMissing filename argument for !\n",
                    .exit_code = 7});
    // The 16001st pattern is not stored, the list file stops there, and the name
    // after it is never stored: it is reported at the end. (Host only: 16000 far
    // blocks do not fit in DOS memory.)
    list.push_back({.name = "names_that_cannot_be_stored",
                    .archive = two_member_archive(),
                    .args = {"-l", "!LIST.TXT", "A.TXT"},
                    .output = "Exceeded name limit of 16000 at OVER.TXT\n" + standard_processing() +
                              plain_listing(true, false) + "Can't find A.TXT\n\nFound     1 error(s)!\n",
                    .exit_code = 1,
                    .setup = {{.path = "LIST.TXT", .content = to_bytes(full_list_file())}},
                    .target = Target::host_only});
}

void add_quiet_and_bad_switches(std::vector<Scenario> &list)
{
    list.push_back({.name = "quiet_run", .archive = two_member_archive("Comment\n"), .args = {"-l", "-*"}});
    list.push_back({.name = "quiet_run_with_digit", .archive = two_member_archive("Comment\n"), .args = {"-l", "-*1"}});
    list.push_back({.name = "quiet_fatal_error", .archive = crc_error_archive(), .args = {"-l", "-*"}, .exit_code = 3});
    // -*1 shows a fatal message on the console; the banner went to NUL before it.
    // (Host only: on DOS the console is the screen, not the redirected output.)
    list.push_back({.name = "quiet_fatal_error_shown_with_digit",
                    .archive = crc_error_archive(),
                    .args = {"-l", "-*1"},
                    .output = "\nHeader CRC error!\n",
                    .exit_code = 3,
                    .target = Target::host_only});
    list.push_back({.name = "invalid_switch_digit",
                    .archive = two_member_archive(),
                    .args = {"-l", "-r2"},
                    .output = banner() + "\nInvalid switch: -r2\n",
                    .exit_code = 7});
    // After -&s the digit passes the letter's limit.
    list.push_back({.name = "digit_limit_lifted",
                    .archive = two_member_archive(),
                    .args = {"-&s", "-l", "-i3"},
                    .output = standard_processing() + plain_listing(true, true)});
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    add_builtin_and_list_files(list);
    add_quiet_and_bad_switches(list);
    return list;
}

Register registration(scenarios);

}  // namespace
