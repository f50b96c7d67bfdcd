// comments.cpp -- comments with screen control sequences, as standard output sees
// them. The part from the first ESC on goes to the console's window: on DOS that is
// the screen (read back by tests/e2e/dos_screen_test.cpp), so standard output holds
// only the text before it; the host runs here without a terminal, so the window is
// drawn on standard output with VT sequences after that text.
#include "expected_text.h"
#include "scenario.h"

using namespace e2e;

namespace {

const std::string vt_reset = "\x1b[0m";

std::string one_member_listing(const kov::MemberSpec &member, bool verbose, const std::string &member_comment_output)
{
    std::string line = std::string("         1          1 1.000 97-11-16 12:00:00 ") + hex8(kov::crc32_of(member.data)) +
                       " A--W B 0   \n";
    std::string body = verbose ? "Sequence/Pathname/Comment\nRev Host OS  " + list_columns + list_rule + "001) A.TXT\n" +
                                     member_comment_output + " 6  MS-DOS   " + line
                               : "Filename     " + list_columns + list_rule + "A.TXT        " + line;
    return body + totals_rule + "    1 files           1          1 1.000 \n";
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    kov::MemberSpec member = kov::stored_member("A.TXT", kov::to_bytes("a"));

    // Hello before the first ESC is plain output; Red is drawn in light red at the
    // window's cursor, which then moves a line down; the terminal gets its own
    // colours back.
    kov::MainHeaderSpec main;
    main.comment = "Hello\x1b[1;31mRed";
    kov::Bytes archive = kov::ArchiveBuilder(main).add(member).finish();
    list.push_back({.name = "ansi_comment_drawn_on_redirected_output",
                    .archive = archive,
                    .args = {"-l"},
                    .output = standard_processing() + "Hello" + "\x1b[1;1H\x1b[0;91;40mRed\x1b[2;4H" + vt_reset +
                              one_member_listing(member, false, ""),
                    .target = Target::host_only});
    list.push_back({.name = "ansi_comment_kept_off_standard_output",
                    .archive = archive,
                    .args = {"-l"},
                    .output = standard_processing() + "Hello" + one_member_listing(member, false, ""),
                    .target = Target::dos_only});

    // A member's comment in the verbose list goes through the same window; bytes
    // that would be controls on a terminal are drawn as the PC's glyphs.
    kov::MemberSpec commented = member;
    commented.comment = "\x1b[32mgreen\x1b" "c\x9b";
    kov::Bytes verbose_archive = kov::ArchiveBuilder().add(commented).finish();
    list.push_back({.name = "ansi_member_comment_in_the_verbose_list",
                    .archive = verbose_archive,
                    .args = {"-v"},
                    .output = standard_processing() +
                              one_member_listing(commented, true,
                                                 "\x1b[1;1H\x1b[0;32;40mgreenc\xc2\xa2\x1b[2;8H" + vt_reset),
                    .target = Target::host_only});
    list.push_back({.name = "ansi_member_comment_kept_off_standard_output",
                    .archive = verbose_archive,
                    .args = {"-v"},
                    .output = standard_processing() + one_member_listing(commented, true, ""),
                    .target = Target::dos_only});
    return list;
}

Register registration(scenarios);

}  // namespace
