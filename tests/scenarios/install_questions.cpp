// install_questions.cpp -- the questions before any member is touched:
// "Continue extraction? " and the install directory of -b.
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"

using namespace e2e;
using kov::dos_stamp;
using kov::to_bytes;

namespace {


// The -n listing of a single member: it shows which directory the run took.
std::string listing_of(bool a)
{
    std::string line = a ? "A.TXT                 3          3 1.000 97-11-16 12:00:00 " +
                               hex8(kov::crc32_of(to_bytes("aaa"))) + " A--W B 0   \n"
                         : "B.TXT                 2          2 1.000 97-11-16 12:00:00 " +
                               hex8(kov::crc32_of(to_bytes("bb"))) + " A--W B+0   \n";
    return "Filename       Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX\n"
           "------------ ---------- ---------- ----- ----------------- -------- -----------\n" +
           line + "------------ ---------- ---------- -----\n" +
           (a ? "    1 files           3          3 1.000 \n" : "    1 files           2          2 1.000 \n");
}

const std::string confirm = "\nOK to install to directory OUT\\ ? ";
const std::string enter = "\nEnter the install directory (blank = current): ";

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    const SetupFile old_a{.path = "A.TXT", .content = to_bytes("old\n")};
    const SetupFile a_in_out{.path = "OUT/A.TXT", .content = to_bytes("old")};
    const SetupFile b_in_new{.path = "NEW/SUB/B.TXT", .content = to_bytes("old")};

    // The question comes after the comment; no ends the run before any member.
    list.push_back({.name = "continue_extraction_declined",
                    .archive = two_member_archive("Setup of the tools.\n"),
                    .args = {"-x", "OUT\\"},
                    .input = "n\n",
                    .output = standard_processing() + "Setup of the tools.\nContinue extraction? ",
                    .exit_code = 1,
                    .setup = {old_a},
                    .files = {{.path = "A.TXT", .content = to_bytes("old\n")}, {.path = "OUT", .absent = true}},
                    .exact_tree = true});
    // -zm answers it in advance, so the declined -b question is the first one.
    list.push_back({.name = "install_directory_asked_under_zm",
                    .archive = two_member_archive(),
                    .args = {"-b", "-zm", "OUT\\"},
                    .input = "n\n",
                    .output = standard_processing() + confirm + enter + "\nCan't read file or unexpected end of file\n",
                    .exit_code = 2,
                    .exact_tree = true});

    // -b with a directory: yes keeps it (OUT\A.TXT exists, so -n leaves A.TXT out).
    list.push_back({.name = "install_directory_confirmed",
                    .archive = two_member_archive(),
                    .args = {"-l", "-n", "-b", "OUT\\"},
                    .input = "y\n",
                    .output = standard_processing() + confirm + listing_of(false),
                    .setup = {a_in_out}});
    // No: the directory typed, trimmed and given its backslash, replaces it.
    list.push_back({.name = "install_directory_replaced",
                    .archive = two_member_archive(),
                    .args = {"-l", "-n", "-b", "OUT\\"},
                    .input = "n\n  NEW \t\n",
                    .output = standard_processing() + confirm + enter + listing_of(true),
                    .setup = {a_in_out, b_in_new}});
    // Without a directory the question is asked at once.
    list.push_back({.name = "install_directory_entered",
                    .archive = two_member_archive(),
                    .args = {"-l", "-n", "-b"},
                    .input = "NEW\\\n",
                    .output = standard_processing() + enter + listing_of(true),
                    .setup = {b_in_new}});
    // A blank answer installs into the current directory.
    list.push_back({.name = "install_directory_blank_is_current",
                    .archive = two_member_archive(),
                    .args = {"-l", "-n", "-b"},
                    .input = " \t \n",
                    .output = standard_processing() + enter + listing_of(false),
                    .setup = {{.path = "A.TXT", .content = to_bytes("old")}, b_in_new}});
    return list;
}

Register registration(scenarios);

}  // namespace
