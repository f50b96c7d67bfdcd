// compact.cpp -- the compact self-extractor KOVSFX: its switches and arguments, the
// archive behind its image, listing, extracting and testing, its questions and its
// messages, and the names it must keep below the target folder.
#include <cstdio>

#include "compressor.h"
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"

using namespace e2e;
using kov::Bytes;
using kov::dos_stamp;
using kov::MemberSpec;
using kov::stored_member;
using kov::to_bytes;

namespace {

// The lengths of these two contents are written out by hand in the expected listings: 13 bytes
// here and 6 for notes give rows of 13 and 6 and totals such as 19 or 18. A change of text changes
// CRCs by itself, but a change of length needs those literals changed too.
const Bytes readme = to_bytes("Hello, world\n");
const Bytes notes = to_bytes("notes\n");
// Two stamps on either side of the 1997 date that standard_stamp shows in the listings. The
// questions give one of them to the member and the other to the file on disk, so that the time
// check has a clear older and newer side.
const uint32_t old_stamp = dos_stamp(1990, 1, 1, 0, 0, 0);
const uint32_t new_stamp = dos_stamp(2005, 6, 7, 8, 9, 10);

// The whole help screen, compared as one string. It follows the banner directly for -?, and
// follows the "Bad switch or command" line when an argument is refused, so both scenarios change
// together with it. The doubled backslash in the usage line stands for a single one in the output.
std::string help_text()
{
    return "Usage: KOVSFX [-command] [-switch(s)] [directory\\] [file(s)]\n"
           "\n"
           "Commands:\n"
           "e: Extract files                   v: Verbosely list contents\n"
           "l: List contents                   x: eXtract files with pathname (default)\n"
           "t: Test contents\n"
           "\n"
           "Switches:\n"
           "a: show ANSI comments              m: Make directories\n"
           "b: prompt for directory            n: only New files\n"
           "c: skip time stamp Check           o: Overwrite files\n"
           "d: display program option          p: match with Pathname\n"
           "f: Freshen existing files          s: skip Security check\n"
           "g: unGarble with password          u: Update files\n"
           "i: no progress Indicator           w: skip extract prompt\n"
           "k: long extract messages           y: assume Yes on queries\n"
           "\n"
           "This self-extracting module is part of the KOV archiver. Questions about the\n"
           "self-extractor itself go to KOV Software. Please do not contact KOV Software\n"
           "about the application this archive installs: its own publisher supports it.\n";
}

// The opening lines of a run that got as far as reading the archive's main header, date included.
// Runs that stop earlier, by a bad archive position or too many arguments, cannot use it; they
// spell out the banner and the "Processing archive" line instead.
std::string processing() { return compact_processing(standard_stamp); }

// One percentage report: four columns, '%' and five backspaces.
std::string percent(int p)
{
    char text[16];
    // For 7 this gives three spaces, "7%" and then the backspaces, so the cursor is back at the
    // first column of the report and the next report, or the result, writes over it.
    std::snprintf(text, sizeof text, "%4d%%", p);
    return std::string(text) + "\b\b\b\b\b";
}

// Works in thousandths, rounded to the nearest, and then cuts off the last digit. So 2 of 3 is 667
// thousandths and shows as 66, while 1999 of 2000 rounds to 1000 thousandths and already shows as
// 100. An empty member takes the first branch, which avoids a division by zero and reports 0.
int percent_of(uint64_t done, uint64_t total) { return total == 0 ? 0 : int((done * 1000 + total / 2) / total / 10); }

// The reports of a stored member: 0, after each chunk of 26624 bytes, and at the end.
std::string stored_reports(uint64_t size)
{
    // For the 13 bytes of readme the result is 0, 100, 100: the only chunk reaches the full size,
    // and the closing report repeats it. A size of 0 skips the loop and gives 0 twice.
    std::string out = percent(0);
    for (uint64_t done = 0; done < size;) {
        // The minimum cuts the last chunk down to what is left. Without it the final value would
        // pass the size, giving a percentage above 100 for a short member.
        done = std::min<uint64_t>(size, done + 26624);
        out += percent(percent_of(done, size));
    }
    return out + percent(percent_of(size, size));
}

// The three spaces after OK make five columns, just enough to cover a percentage such as " 100%"
// that the backspaces left on the line. This and extracting() have the same names as helpers in
// e2e; the ones declared here win for unqualified calls, so the full program's wording needs the
// e2e:: prefix.
std::string ok() { return "OK   \n"; }
// The form used when a member is written under the very name it is stored with. It ends without a
// newline, because the percentage reports and the result follow on the same line.
std::string extracting(const std::string &name) { return "Extracting " + name + ", "; }
// The form used when the target differs from the stored name, through a target folder, a dropped
// path or a name made relative. The stored name is padded to 12 columns: README.TXT has 10
// characters, so two more spaces come before " to ". A longer name is printed in full and pushes
// the rest to the right.
std::string extracting_to(const std::string &name, const std::string &path)
{
    char text[600];
    std::snprintf(text, sizeof text, "Extracting %-12s to %s, ", name.c_str(), path.c_str());
    return text;
}
// The closing count has a space and then five columns, so 1 is printed after five spaces. The full
// program's line has one space less, which is why hostile_names_full writes its own count instead
// of calling this.
std::string files(int count)
{
    char text[32];
    std::snprintf(text, sizeof text, " %5d file(s)\n", count);
    return text;
}
// Right-aligns the number in five columns, with four spaces before one digit and three before two,
// which holds up to 99. The leading newline puts an empty line between the file count and this
// one. In these scenarios it goes together with exit code 1.
std::string found(int errors) { return "\nFound " + std::string(errors < 10 ? "    " : "   ") + std::to_string(errors) + " error(s)!\n"; }
// The name as the questions and the list's first column show it, filled up to 12 columns. A name
// longer than that is not cut.
std::string padded(const std::string &path)
{
    char text[600];
    std::snprintf(text, sizeof text, "%-12s", path.c_str());
    return text;
}

// Takes the scenario by value and returns it marked for the self-extractor, so it can wrap a
// braced initializer directly. A scenario added without this call runs the full archiver instead,
// as hostile_names_full does on purpose.
Scenario compact(Scenario s)
{
    s.program = Program::compact;
    return s;
}

// The common archive: a directory, a file inside it and a file at the top. The order matters,
// because members are handled as they are stored and the expected outputs list them that way. The
// directory is a member of its own and counts in the totals, hence files(3) for a run over
// everything.
std::vector<MemberSpec> tree()
{
    return {directory_member("DOCS"), stored_member("DOCS\\NOTES.TXT", notes), stored_member("README.TXT", readme)};
}

// ---- the command line ----

void add_command_line(std::vector<Scenario> &list)
{
    Bytes archive = archive_of(tree());
    // Help is settled from the arguments alone, so no archive is given here and the output has
    // neither a processing line nor a date.
    list.push_back(compact({.name = "compact_help_before_the_archive",
                            .args = {"-?"},
                            .output = compact_banner() + help_text(),
                            .no_stub = true}));
    // Only the refused character is named in the message: the y before it was a good switch, and
    // the second '-' is not one. The run ends before the archive is opened, so the help follows
    // the banner without a processing line, and exact_tree with no files listed expects that
    // nothing was written.
    list.push_back(compact({.name = "compact_bad_switch",
                            .archive = archive,
                            .args = {"-y-"},
                            .output = compact_banner() + "Bad switch or command: -\n\n" + help_text(),
                            .exit_code = 1,
                            .exact_tree = true}));
    // -yo is two switches; the first switch fixes '-': /y is then a file argument.
    list.push_back(compact({.name = "compact_switch_group_and_prefix",
                            .archive = archive,
                            .args = {"-yo", "/y"},
                            .output = processing() + files(0),
                            .exact_tree = true}));
    // A pattern that selects nothing leaves the exit code at its default; the count of 0 is the
    // only sign of it.
    list.push_back(compact({.name = "compact_no_match_is_no_error",
                            .archive = archive,
                            .args = {"-y", "NOPE.TXT"},
                            .output = processing() + files(0),
                            .exact_tree = true}));
    // A directory argument after a file argument is a pattern.
    list.push_back(compact({.name = "compact_target_directory_only_first",
                            .archive = archive,
                            .args = {"-y", "README.TXT", "OUT\\"},
                            .output = processing() + extracting("README.TXT") + stored_reports(readme.size()) + ok() +
                                      files(1),
                            .files = {{.path = "README.TXT", .content = readme, .stamp = standard_stamp}},
                            .exact_tree = true}));
    // * hides everything, but only together with y.
    list.push_back(compact({.name = "compact_quiet_needs_y",
                            .archive = archive_of({stored_member("README.TXT", readme)}),
                            .args = {"-*w"},
                            .output = processing() + extracting("README.TXT") + stored_reports(readme.size()) + ok() +
                                      files(1),
                            .files = {{.path = "README.TXT", .content = readme}}}));
    // The output is empty down to the banner, but the members are still written, so the files are
    // the real check here. DOCS itself need not be listed although the tree is exact: the folder
    // of a listed file is accepted along with it.
    list.push_back(compact({.name = "compact_quiet_with_y",
                            .archive = archive,
                            .args = {"-*y"},
                            .output = "",
                            .files = {{.path = "DOCS/NOTES.TXT", .content = notes}, {.path = "README.TXT", .content = readme}},
                            .exact_tree = true}));
    // g without a password ends the run after the date and the comment.
    kov::MainHeaderSpec welcome;
    // The comment is there to fix the order of events. "Welcome" in the expected output proves
    // that the main header was read and its comment shown before the missing password was noticed,
    // and the exact tree proves that no member was touched.
    welcome.comment = "Welcome\n";
    list.push_back(compact({.name = "compact_password_missing",
                            .archive = archive_of(tree(), welcome),
                            .args = {"-g"},
                            .output = processing() + "Welcome\n\nPassword missing\n",
                            .exit_code = 1,
                            .exact_tree = true}));
    // The command is chosen by rank, not by order: l before x, e before x.
    Bytes two = archive_of({stored_member("DOCS\\NOTES.TXT", notes), stored_member("README.TXT", readme)});
    // What both orders of l and x must print. The name column shows NOTES.TXT without its folder,
    // and the '+' after the B tells that a path is stored; README.TXT has a space there. The
    // totals are 6 + 13 = 19 in both size columns, hence the ratio 1.000.
    std::string two_listed = processing() + "Filename       Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
                             "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n"
                             "NOTES.TXT             6          6 1.000 97-11-16 12:00:00 " + hex8(kov::crc32_of(notes)) +
                             " A--W B+0 \n"
                             "README.TXT           13         13 1.000 97-11-16 12:00:00 " + hex8(kov::crc32_of(readme)) +
                             " A--W B 0 \n"
                             "------------ ---------- ---------- -----\n     2 files         19         19 1.000\n";
    // What both orders of e and x must print. NOTES.TXT loses its folder under e, so its target
    // differs from the stored name and the line has the "to" form; README.TXT keeps its name and
    // has the short form.
    std::string two_flat = processing() + extracting_to("DOCS\\NOTES.TXT", "NOTES.TXT") + stored_reports(notes.size()) +
                           ok() + extracting("README.TXT") + stored_reports(readme.size()) + ok() + files(2);
    const struct {
        const char *name;
        std::vector<std::string> args;
        // Picks the expected text, and also whether files are expected at all: a listing must
        // leave the exact tree empty, while extraction with e must leave both files at the top.
        bool listed;
    } commands[] = {
        {"compact_list_before_x", {"-l", "-x"}, true},
        {"compact_list_after_x", {"-x", "-l"}, true},
        {"compact_e_before_x", {"-e", "-x", "-y"}, false},
        {"compact_e_after_x", {"-xy", "-e"}, false},
    };
    for (const auto &c : commands) {
        Scenario s{.name = c.name, .archive = two, .args = c.args, .output = c.listed ? two_listed : two_flat, .exact_tree = true};
        // Set after the initializer because only the extracting rows expect files. NOTES.TXT
        // stands outside DOCS here; if x had won, the exact tree would contain DOCS/NOTES.TXT
        // instead and the comparison would fail.
        if (!c.listed)
            s.files = {{.path = "NOTES.TXT", .content = notes}, {.path = "README.TXT", .content = readme}};
        list.push_back(compact(s));
    }
    // More than 64 file arguments.
    std::vector<std::string> many = {"-l"};
    // F0 to F64 are 65 names, one above the limit of 64. The -l in front is a switch and is not
    // counted among them.
    for (int i = 0; i < 65; ++i)
        many.push_back("F" + std::to_string(i));
    list.push_back(compact({.name = "compact_too_many_arguments",
                            .archive = archive,
                            .args = many,
                            .output = compact_banner() + "Processing archive: @SFX@\n\nToo many arguments\n",
                            .exit_code = 1,
                            .target = Target::host_only}));  // a DOS command line holds 127 characters
}

// ---- the archive behind the image, and the built-in command line ----

void add_archive(std::vector<Scenario> &list)
{
    // The smallest useful archive for this group, with one plain member, so that most scenarios
    // here differ only in what surrounds the archive or in its main comment.
    Bytes archive = archive_of({stored_member("README.TXT", readme)});
    std::string list_heading = "Filename       Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
                               "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n";
    std::string readme_line = "README.TXT           13         13 1.000 97-11-16 12:00:00 " + hex8(kov::crc32_of(readme)) +
                              " A--W B 0 \n";
    std::string totals = "------------ ---------- ---------- -----\n     1 files         13         13 1.000\n";
    // This and the next scenario enclose the limit of the search from both sides. An archive
    // placed at 29999 is still found and listed as usual; one byte further, at 30000, it is not,
    // and the run fails as if no archive were there. Moving the limit by a single byte in either
    // direction breaks one of the two.
    list.push_back(compact({.name = "compact_archive_just_inside_the_bound",
                            .archive = archive,
                            .args = {"-l"},
                            .output = processing() + list_heading + readme_line + totals,
                            .archive_past_bound_origin = 29999}));
    // Nothing of the main header was read, so the date is missing from the output and the banner
    // and the processing line are written out in place of processing().
    list.push_back(compact({.name = "compact_archive_at_the_bound",
                            .archive = archive,
                            .args = {"-l"},
                            .output = compact_banner() + "Processing archive: @SFX@\n\nBad archive header\n",
                            .exit_code = 1,
                            .archive_past_bound_origin = 30000}));
    // A signature before the archive whose header does not check is passed over, and
    // the search goes on one byte after it: a false size that covers the real header,
    // or one too large to read, must not hide it.
    const struct {
        const char *name;
        // Put directly in front of the real archive. The last row ends in a lone 0x60, the byte
        // that a signature starts with, so the real signature follows right after another 0x60; a
        // search that drops both on a mismatch would run past the real start.
        Bytes before;
    } false_starts[] = {
        {"compact_false_header_covers_the_real_one", {0x60, 0xEA, 0x20, 0x00}},
        {"compact_false_header_too_large", {0x60, 0xEA, 0xFF, 0xFF}},
        {"compact_false_header_bad_crc", {0x60, 0xEA, 0x02, 0x00, 'a', 'b', 1, 2, 3, 4, 0x60}},
    };
    for (const auto &f : false_starts) {
        Bytes behind = f.before;
        behind.insert(behind.end(), archive.begin(), archive.end());
        // The expected output is that of an undisturbed archive: a false start leaves no message
        // behind, and its bytes count neither as a member nor as an error.
        list.push_back(compact({.name = f.name,
                                .archive = behind,
                                .args = {"-t"},
                                .output = processing() + "Testing README.TXT\n" + stored_reports(readme.size()) + ok() +
                                          files(1),
                                .exact_tree = true}));
    }
    // The built-in line applies without arguments; the comment shows from the next line.
    kov::MainHeaderSpec builtin;
    // The two parentheses at the very start mark the first line as arguments. Up to the newline
    // that is -y and the target folder OUT\, and "Welcome" on the next line is the comment proper.
    builtin.comment = "))-y OUT\\\nWelcome\n";
    Bytes with_line = archive_of({stored_member("README.TXT", readme)}, builtin);
    // No args here, which is what lets the built-in line take effect. The proof is in three
    // places: no question is asked because of -y, the target is below OUT, and only "Welcome" is
    // shown of the comment.
    list.push_back(compact({.name = "compact_builtin_command_line",
                            .archive = with_line,
                            .output = processing() + "Welcome\n" + extracting_to("README.TXT", "OUT\\README.TXT") +
                                      stored_reports(readme.size()) + ok() + files(1),
                            .files = {{.path = "OUT/README.TXT", .content = readme}},
                            .exact_tree = true}));
    // Help is decided before the archive is read: ? and h in the built-in line do nothing.
    for (const char *line : {"))-?y OUT\\\nWelcome\n", "))-y -h OUT\\\nWelcome\n"}) {
        kov::MainHeaderSpec main;
        main.comment = line;
        // Index 3 is the character after "))-". It is '?' in the first line and 'y' in the second,
        // which is enough to tell the two apart and give each scenario its own name.
        list.push_back(compact({.name = std::string("compact_builtin_help_") + (line[3] == '?' ? "question_mark" : "h"),
                                .archive = archive_of({stored_member("README.TXT", readme)}, main),
                                .output = processing() + "Welcome\n" + extracting_to("README.TXT", "OUT\\README.TXT") +
                                          stored_reports(readme.size()) + ok() + files(1),
                                .files = {{.path = "OUT/README.TXT", .content = readme}},
                                .exact_tree = true}));
    }
    // Any argument puts the built-in line out of use, even "--", which turns no switch on. The
    // line is then shown as ordinary comment text, its -y has no effect, and so the run asks
    // before extracting; the answer n ends it with exit code 1.
    list.push_back(compact({.name = "compact_builtin_line_shown_with_arguments",
                            .archive = with_line,
                            .args = {"--"},
                            .input = "n\n",
                            .output = processing() + "))-y OUT\\\nWelcome\nContinue extraction? ",
                            .exit_code = 1,
                            .exact_tree = true}));
    // A control character in a comment shows as '?', unless -a asks for it raw.
    kov::MainHeaderSpec escape;
    // Two control characters, ESC at the start and BEL before the newline, around text that would
    // be bold on a terminal. The two scenarios below share this archive and differ only in the
    // switch a.
    escape.comment = "\x1b[1mBold\x07\n";
    Bytes escaped = archive_of({stored_member("README.TXT", readme)}, escape);
    // ESC and BEL each become one '?', while the printable rest of the sequence, "[1m", stays as
    // it is. The newline is kept too, or the member's line would not start in the first column.
    list.push_back(compact({.name = "compact_comment_filtered",
                            .archive = escaped,
                            .args = {"-t"},
                            .output = processing() + "?[1mBold?\n" + "Testing README.TXT\n" +
                                      stored_reports(readme.size()) + ok() + files(1)}));
    list.push_back(compact({.name = "compact_comment_raw",
                            .archive = escaped,
                            .args = {"-ta"},
                            .output = processing() + "\x1b[1mBold\x07\n" + "Testing README.TXT\n" +
                                      stored_reports(readme.size()) + ok() + files(1)}));
    // Compressed data that runs on past what the decoder takes passes on its CRC; the
    // next header is then not where it should be.
    Bytes content = to_bytes(std::string(5000, 'k') + "end\n");
    // 5004 bytes, nearly all the same letter, so that the member really shrinks and goes through
    // the decoder rather than being stored.
    MemberSpec longer = kov::compressed_member("LONGER.TXT", content, 1);
    // Added behind the finished compressed data. The size and the CRC of the contents are already
    // set and stay right, so the member itself must pass.
    longer.data.insert(longer.data.end(), {1, 2, 3, 4});
    // The member prints OK and the run still fails, because the error comes from reading on after
    // it. The count line is missing since the run ends there. A compressed member of less than one
    // window reports just 0 and 100, not the second 100 that a stored one has.
    list.push_back(compact({.name = "compact_unconsumed_data",
                            .archive = archive_of({longer}),
                            .args = {"-t"},
                            .output = processing() + "Testing LONGER.TXT\n" + percent(0) + percent(100) + ok() +
                                      "\nBad archive header\n",
                            .exit_code = 1}));
    // Header faults in the compact program's words.
    Bytes damaged = archive_of({stored_member("README.TXT", readme)});
    // Counting from the end reaches the member's header only while the data behind it stays as
    // short as the 13 bytes of readme; a longer member would move this place into the data and
    // give another error. One flipped bit is enough to fail the header check, and the main header
    // before it stays intact.
    damaged[damaged.size() - 30] ^= 0x40;  // inside the member's header record
    // The date is still printed, because the main header was good; the fault shows only when the
    // member's header is read.
    list.push_back(compact({.name = "compact_header_data_error",
                            .archive = damaged,
                            .args = {"-l"},
                            .output = processing() + "\nHeader data error\n",
                            .exit_code = 1}));
}

// ---- listing ----

void add_listing(std::vector<Scenario> &list)
{
    // The name has 16 characters, more than the 12 of the name column. The plain list therefore
    // gives it a line of its own and starts the numbers on the next one with an empty column.
    MemberSpec long_name = stored_member("DOCS\\VERYLONGNAME.TXT", Bytes(100, 'a'), dos_stamp(2001, 2, 3, 4, 5, 6));
    // The DOS bits for read-only and archive, which the list shows as "A--R" where the other DOS
    // files have "A--W".
    long_name.file_attributes = 0x21;
    MemberSpec tool = stored_member("unix/tool.sh", to_bytes("#!/bin/sh\n"), dos_stamp(2000, 1, 1, 0, 0, 0));
    tool.host_os = kov::host_unix;
    // The path is stored with '/', and this flag says so. The verbose list must show it as
    // unix\tool.sh, and the plain list must still find where the name starts.
    tool.flags = kov::flag_slash_separator;
    tool.file_type = kov::type_text;
    // The ESC must come out as '?' in the verbose list, the same filter that the archive's own
    // comment goes through. The plain list shows no member comments at all.
    tool.comment = "A \x1b tool\n";
    // Only header fields matter here, since a listing never decodes the data. The 20 bytes of
    // filler and the sizes are free to choose: 20 of 50 gives the ratio 0.400, and the flag gives
    // the G behind the method.
    MemberSpec garbled = stored_member("SECRET.BIN", Bytes(20, 0x55), dos_stamp(1999, 12, 31, 23, 59, 58));
    garbled.flags = kov::flag_garbled;
    garbled.method = 1;
    garbled.original_size = 50;
    garbled.file_crc = 0x12345678;
    MemberSpec win = stored_member("WIN.TXT", to_bytes("w"));
    // A host for which the verbose list leaves the name column blank and no attributes are shown,
    // unlike the DOS members. The row has the same width all the same.
    win.host_os = kov::host_win95;
    Bytes archive = archive_of({directory_member("DOCS"), long_name, tool, garbled, win});
    std::string columns = "  Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
                          "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n";
    std::string long_crc = hex8(kov::crc32_of(long_name.data));
    std::string tool_crc = hex8(kov::crc32_of(tool.data));
    std::string win_crc = hex8(kov::crc32_of(win.data));
    // Sums over the five members in order: 0 + 100 + 10 + 50 + 1 = 161 original and 0 + 100 + 10 +
    // 20 + 1 = 131 compressed bytes. 131 / 161 is 0.8137, rounded to 0.814. The directory counts
    // as one of the five files.
    std::string totals = "------------ ---------- ---------- -----\n     5 files        161        131 0.814\n";
    list.push_back(compact({.name = "compact_list",
                            .archive = archive,
                            .args = {"-l"},
                            .output = processing() + "Filename     " + columns +
                                      "DOCS                  0          0 0.000 97-11-16 12:00:00 00000000 ---W D 0 \n"
                                      "VERYLONGNAME.TXT\n"
                                      "                    100        100 1.000 01-02-03 04:05:06 " + long_crc + " A--R B+0 \n"
                                      "tool.sh              10         10 1.000 00-01-01 00:00:00 " + tool_crc + "      T+0 \n"
                                      "SECRET.BIN           50         20 0.400 99-12-31 23:59:58 12345678 A--W B 1G\n"
                                      "WIN.TXT               1          1 1.000 97-11-16 12:00:00 " + win_crc + "      B 0 \n" +
                                      totals}));
    // Here each member has its path on a line of its own, filled up to 12 columns, then its
    // comment if it has one, then the numbers. That is why DOCS, SECRET.BIN and WIN.TXT carry
    // trailing spaces in the text, while unix\tool.sh is exactly 12 long and has none.
    list.push_back(compact({.name = "compact_verbose_list",
                            .archive = archive,
                            .args = {"-v"},
                            .output = processing() + "Pathname/Comment\nRev Host OS  " + columns +
                                      "DOCS        \n"
                                      " 6  MS-DOS            0          0 0.000 97-11-16 12:00:00 00000000 ---W D 0 \n"
                                      "DOCS\\VERYLONGNAME.TXT\n"
                                      " 6  MS-DOS          100        100 1.000 01-02-03 04:05:06 " + long_crc + " A--R B+0 \n"
                                      "unix\\tool.sh\nA ? tool\n"
                                      " 6  UNIX             10         10 1.000 00-01-01 00:00:00 " + tool_crc + "      T+0 \n"
                                      "SECRET.BIN  \n"
                                      " 6  MS-DOS           50         20 0.400 99-12-31 23:59:58 12345678 A--W B 1G\n"
                                      "WIN.TXT     \n"
                                      " 6                    1          1 1.000 97-11-16 12:00:00 " + win_crc + "      B 0 \n" +
                                      totals}));
    // A listing with nothing selected prints the file count.
    list.push_back(compact({.name = "compact_list_nothing",
                            .archive = archive,
                            .args = {"-l", "NONE"},
                            .output = processing() + files(0)}));
}

// ---- extracting and testing ----

void add_extraction(std::vector<Scenario> &list)
{
    Bytes archive = archive_of(tree());
    // x is the default command, so -y alone extracts with paths. The directory goes straight to
    // OK, without percentages, because it has no data to report on; it still makes the count 3.
    list.push_back(compact({.name = "compact_extract_with_paths",
                            .archive = archive,
                            .args = {"-y"},
                            .output = processing() + extracting("DOCS") + ok() + extracting("DOCS\\NOTES.TXT") +
                                      stored_reports(notes.size()) + ok() + extracting("README.TXT") +
                                      stored_reports(readme.size()) + ok() + files(3),
                            .files = {{.path = "DOCS", .directory = true},
                                      {.path = "DOCS/NOTES.TXT", .content = notes, .stamp = standard_stamp},
                                      {.path = "README.TXT", .content = readme, .stamp = standard_stamp}},
                            .exact_tree = true}));
    // The folder comes before the pattern and so is taken as the target. The pattern leaves out
    // the member DOCS, which has no .TXT, so the count is 2. Both files land directly in OUT, and
    // the exact tree makes sure that no DOCS folder was created there.
    list.push_back(compact({.name = "compact_extract_without_paths",
                            .archive = archive,
                            .args = {"-ey", "OUT\\", "*.TXT"},
                            .output = processing() + extracting_to("DOCS\\NOTES.TXT", "OUT\\NOTES.TXT") +
                                      stored_reports(notes.size()) + ok() +
                                      extracting_to("README.TXT", "OUT\\README.TXT") + stored_reports(readme.size()) +
                                      ok() + files(2),
                            .files = {{.path = "OUT/NOTES.TXT", .content = notes}, {.path = "OUT/README.TXT", .content = readme}},
                            .exact_tree = true}));
    list.push_back(compact({.name = "compact_test",
                            .archive = archive,
                            .args = {"-t"},
                            .output = processing() + "Testing DOCS\n" + ok() + "Testing DOCS\\NOTES.TXT\n" +
                                      stored_reports(notes.size()) + ok() + "Testing README.TXT\n" +
                                      stored_reports(readme.size()) + ok() + files(3),
                            .exact_tree = true}));
    // A pattern's path must be the member's stored path, in the same case; with p a
    // pattern without a path selects only members stored without one.
    Bytes cased = archive_of({stored_member("DOCS\\A.TXT", notes), stored_member("Docs\\B.TXT", notes),
                              stored_member("DOCS\\SUB\\C.TXT", notes), stored_member("D.TXT", notes)});
    // The argument is typed in small letters, yet it selects DOCS\A.TXT and not Docs\B.TXT: the
    // argument is raised to capitals and the stored path is compared as it stands. DOCS\SUB\C.TXT
    // is left out as well, since a folder below the named one is a different path.
    list.push_back(compact({.name = "compact_pattern_path_exact",
                            .archive = cased,
                            .args = {"-t", "docs\\*.txt"},
                            .output = processing() + "Testing DOCS\\A.TXT\n" + stored_reports(notes.size()) + ok() + files(1)}));
    // The same pattern is given twice to show that a member matched by both is still tested once;
    // the count is 4, not 8. Without a path in the pattern only the name part is compared, so the
    // folder does not matter.
    list.push_back(compact({.name = "compact_pattern_without_path",
                            .archive = cased,
                            .args = {"-t", "*.TXT", "*.TXT"},
                            .output = processing() + "Testing DOCS\\A.TXT\n" + stored_reports(notes.size()) + ok() +
                                      "Testing Docs\\B.TXT\n" + stored_reports(notes.size()) + ok() +
                                      "Testing DOCS\\SUB\\C.TXT\n" + stored_reports(notes.size()) + ok() +
                                      "Testing D.TXT\n" + stored_reports(notes.size()) + ok() + files(4)}));
    list.push_back(compact({.name = "compact_pattern_match_pathname",
                            .archive = cased,
                            .args = {"-tp", "*.TXT"},
                            .output = processing() + "Testing D.TXT\n" + stored_reports(notes.size()) + ok() + files(1)}));
    // A CRC that does not match: "Data error!", counted, and the file stays.
    MemberSpec bad = stored_member("BAD.BIN", to_bytes("damaged"));
    // Replaces the right CRC with another value; the data stays readable, so the whole file is
    // written before the mismatch is known.
    bad.file_crc = 0x12345678;
    // The run goes on with README.TXT after the error. The damaged member counts twice over, as
    // one of the 2 files and as the 1 error, and the error makes the exit code 1. The 7 is the
    // length of "damaged".
    list.push_back(compact({.name = "compact_data_error_keeps_the_file",
                            .archive = archive_of({bad, stored_member("README.TXT", readme)}),
                            .args = {"-y"},
                            .output = processing() + extracting("BAD.BIN") + stored_reports(7) + "Data error!\n" +
                                      extracting("README.TXT") + stored_reports(readme.size()) + ok() + files(2) +
                                      found(1),
                            .exit_code = 1,
                            .files = {{.path = "BAD.BIN", .content = to_bytes("damaged")}, {.path = "README.TXT", .content = readme}},
                            .exact_tree = true}));
    // Members that decode to fewer bytes than they declare are data errors too, and
    // their files stay as any other's.
    list.push_back(compact({.name = "compact_short_members_are_data_errors",
                            .archive = archive_of(short_of_their_size()),
                            .args = {"-y", "-i"},
                            .output = processing() + extracting("SHORT.TXT") + "Data error!\n" + extracting("EMPTY.BIN") +
                                      "Data error!\n" + files(2) + found(2),
                            .exit_code = 1,
                            .files = {{.path = "SHORT.TXT", .content = to_bytes("ten bytes.")}, {.path = "EMPTY.BIN", .content = {}}},
                            .exact_tree = true}));
    // Testing must judge the same members exactly as extracting did: the same errors and the same
    // counts, only without files. The switch i takes the percentages out, so the results follow
    // the names directly.
    list.push_back(compact({.name = "compact_short_members_fail_when_testing",
                            .archive = archive_of(short_of_their_size()),
                            .args = {"-t", "-i"},
                            .output = processing() + "Testing SHORT.TXT\n" + "Data error!\n" + "Testing EMPTY.BIN\n" +
                                      "Data error!\n" + files(2) + found(2),
                            .exit_code = 1}));
    // A bad table ends the run; the half-written file goes.
    MemberSpec broken = stored_member("BROKEN.BIN", Bytes{0x00, 0x02, 0xF8, 0x00, 0x00, 0x00});
    // The method sends the six bytes to the decoder, which fails before it has delivered any of
    // the 500 bytes promised below.
    broken.method = 1;
    broken.original_size = 500;
    broken.file_crc = 0x12345678;
    // Unlike a wrong CRC, this fault is final: no "Data error!", no file count and no error count
    // follow. The single 0 is the report made before decoding starts.
    list.push_back(compact({.name = "compact_bad_file_data",
                            .archive = archive_of({broken}),
                            .args = {"-y"},
                            .output = processing() + extracting("BROKEN.BIN") + percent(0) + "\nBad file data\n",
                            .exit_code = 1,
                            .exact_tree = true}));
    // Compressed members: reports at 0, at each full window and at the end (a member
    // that does not shrink is stored).
    Bytes big(60000);
    // Only 17 letters occur, and the pattern shifts by one every 13 bytes: index 0 gives 'a', and
    // index 13 gives (91 + 1) % 17 = 7, an 'h'. So the data repeats enough to be compressed
    // without being one long run.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t('a' + (i * 7 + i / 13) % 17);
    // 60000 bytes fill the window twice before the end, which gives the two reports between 0 and
    // 100. SMALL.BIN is asked for with method 3, but 13 bytes do not shrink; it ends up stored,
    // and its reports are therefore those of a stored member.
    list.push_back(compact({.name = "compact_compressed_members",
                            .archive = archive_of({kov::compressed_member("BIG.BIN", big, 1),
                                                   kov::compressed_member("SMALL.BIN", readme, 3)}),
                            .args = {"-y"},
                            .output = processing() + extracting("BIG.BIN") + percent(0) + percent(44) + percent(89) +
                                      percent(100) + ok() + extracting("SMALL.BIN") + stored_reports(readme.size()) +
                                      ok() + files(2),
                            .files = {{.path = "BIG.BIN", .content = big}, {.path = "SMALL.BIN", .content = readme}},
                            .exact_tree = true}));
    // Long messages: the sizes and the method on their own line.
    MemberSpec unix_binary = stored_member("TOOL", to_bytes("\x7f" "ELF"));
    unix_binary.host_os = kov::host_unix;
    // The two members differ in the host only as far as the output goes: a binary file from
    // another system gets the remark on the first line, before the newline that starts the line
    // with the size. With k the percentages follow that second line.
    list.push_back(compact({.name = "compact_long_messages",
                            .archive = archive_of({stored_member("README.TXT", readme), unix_binary}),
                            .args = {"-yk"},
                            .output = processing() + extracting("README.TXT") + "\nUnstoring             13 bytes, " +
                                      stored_reports(readme.size()) + ok() + extracting("TOOL") +
                                      ", Binary file from another OS!\nUnstoring              4 bytes, " +
                                      stored_reports(4) + ok() + files(2),
                            .files = {{.path = "README.TXT", .content = readme}, {.path = "TOOL", .content = to_bytes("\x7f" "ELF")}},
                            .exact_tree = true}));
    // Text from another host: bit 7 cleared, the CRC over the bytes as stored.
    MemberSpec foreign = stored_member("UNIX.TXT", Bytes{'a', 0xC1, '\n'});
    // The other host and the text type below are both needed to make this foreign text. 0xC1
    // without bit 7 is 0x41, the 'A' in the expected file. The CRC was taken over the three bytes
    // as stored, so the member passes although the file differs from them.
    foreign.host_os = kov::host_unix;
    foreign.file_type = kov::type_text;
    list.push_back(compact({.name = "compact_foreign_text",
                            .archive = archive_of({foreign}),
                            .args = {"-y"},
                            .output = processing() + extracting("UNIX.TXT") + stored_reports(3) + ok() + files(1),
                            .files = {{.path = "UNIX.TXT", .content = Bytes{'a', 'A', '\n'}, .text = true}},
                            .exact_tree = true}));
    // Garbled members: skipped without g, decrypted with it.
    MemberSpec secret = stored_member("SECRET.TXT", readme);
    secret.flags = kov::flag_garbled;
    secret.password_modifier = 0x21;
    // The CRC is that of the plain contents, since it is checked after decrypting. It must
    // therefore be taken from readme and not from the member's data once that is garbled.
    secret.file_crc = kov::crc32_of(readme);
    // Changes the data in place. The modifier must be the one put in the header above, because the
    // program decrypts with the header's value and the password together; the archive is built
    // only after this step.
    kov::garble(secret.data, "PASS", 0x21);
    Bytes garbled = archive_of({secret});
    // Skipping for want of a password is not an error: the count is 0, there is no error line, and
    // the exit code stays at its default.
    list.push_back(compact({.name = "compact_garbled_without_password",
                            .archive = garbled,
                            .args = {"-y"},
                            .output = processing() + "File is encrypted, Skipped SECRET.TXT\n" + files(0),
                            .exact_tree = true}));
    // Everything after g in the argument is the password, so g has to come last in its group: here
    // y is the switch and PASS the password.
    list.push_back(compact({.name = "compact_garbled_with_password",
                            .archive = garbled,
                            .args = {"-ygPASS"},
                            .output = processing() + extracting("SECRET.TXT") + stored_reports(readme.size()) + ok() +
                                      files(1),
                            .files = {{.path = "SECRET.TXT", .content = readme}},
                            .exact_tree = true}));
    // d: KOV$DISP.EXE for every report, with the run's first ('+') and last ('-').
    list.push_back(compact({.name = "compact_display_program",
                            .archive = archive_of({stored_member("README.TXT", readme)}),
                            .args = {"-yd"},
                            .output = processing() + extracting("README.TXT") + ok() + files(1),
                            .files = {{.path = "README.TXT", .content = readme},
                                      {.path = "DISPLAY.LOG",
                                       .content = to_bytes("@SFX@ + 0 0 0 +\n"
                                                           "@SFX@ README.TXT 13 0 13 E\n"
                                                           "@SFX@ README.TXT 13 13 0 E\n"
                                                           "@SFX@ README.TXT 13 13 0 E\n"
                                                           "@SFX@ README.TXT 13 0 0 -\n"),
                                       .placeholders = true}},
                            .exact_tree = true,
                            .display_program = "KOV$DISP.EXE"}));
    // The display program is not started for a member of its own name, nor at the end
    // when that member was the last; a member in a folder is another name.
    Bytes fake = to_bytes("fake");
    // In the log the numbers are the size, the bytes done and the bytes left, and the last column
    // is T for testing. Three lines per member match the three reports of a stored member: 4 0 4,
    // 4 4 0, 4 4 0 for the one in SUB. The member at the top has no lines, and on the screen the
    // percentages are gone for all three.
    list.push_back(compact({.name = "compact_display_program_own_name",
                            .archive = archive_of({stored_member("KOV$DISP.EXE", fake),
                                                   stored_member("SUB\\KOV$DISP.EXE", fake),
                                                   stored_member("README.TXT", readme)}),
                            .args = {"-td"},
                            .output = processing() + "Testing KOV$DISP.EXE\n" + ok() + "Testing SUB\\KOV$DISP.EXE\n" +
                                      ok() + "Testing README.TXT\n" + ok() + files(3),
                            .files = {{.path = "DISPLAY.LOG",
                                       .content = to_bytes("@SFX@ + 0 0 0 +\n"
                                                           "@SFX@ SUB\\KOV$DISP.EXE 4 0 4 T\n"
                                                           "@SFX@ SUB\\KOV$DISP.EXE 4 4 0 T\n"
                                                           "@SFX@ SUB\\KOV$DISP.EXE 4 4 0 T\n"
                                                           "@SFX@ README.TXT 13 0 13 T\n"
                                                           "@SFX@ README.TXT 13 13 0 T\n"
                                                           "@SFX@ README.TXT 13 13 0 T\n"
                                                           "@SFX@ README.TXT 13 0 0 -\n"),
                                       .placeholders = true}},
                            .exact_tree = true,
                            .display_program = "KOV$DISP.EXE"}));
    // Only the first line of the run is in the log: it was written before any member was met. The
    // member gives no reports, and being the last one it also suppresses the closing '-' line.
    list.push_back(compact({.name = "compact_display_program_own_name_last",
                            .archive = archive_of({stored_member("KOV$DISP.EXE", fake)}),
                            .args = {"-yd", "OUT\\"},
                            .output = processing() + extracting_to("KOV$DISP.EXE", "OUT\\KOV$DISP.EXE") + ok() + files(1),
                            .files = {{.path = "OUT/KOV$DISP.EXE", .content = fake},
                                      {.path = "DISPLAY.LOG", .content = to_bytes("@SFX@ + 0 0 0 +\n"), .placeholders = true}},
                            .exact_tree = true,
                            .display_program = "KOV$DISP.EXE"}));
    // One changed byte before or in the envelope: a pause, then the end, with exit code 1;
    // s skips the check and its messages.
    Bytes sealed = archive_of({stored_member("README.TXT", readme)});
    const struct {
        const char *name;
        // Names one of the three sealed parts and a position in it. The rows touch each part once,
        // so a check that left out the program, the archive or the envelope itself would miss one
        // of them.
        ChangedByte change;
    } damages[] = {
        {"compact_sealed_stub_changed", {SealedPart::stub, 10}},
        {"compact_sealed_member_data_changed", {SealedPart::archive, int64_t(sealed.size()) - 5}},
        {"compact_sealed_signature_changed", {SealedPart::envelope, 9}},
    };
    // The verification ends in the message about damage, and nothing about README.TXT follows: the
    // members are not touched once the seal fails, even for a mere test.
    for (const auto &d : damages)
        list.push_back(compact({.name = d.name,
                                .archive = sealed,
                                .args = {"-t"},
                                .output = processing() + "*** Verifying KOV-SECURITY envelope ... " +
                                          "\n\n*** Damaged KOV-SECURED archive!\n",
                                .exit_code = 1,
                                .exact_tree = true,
                                .seal_text = "KOV test team",
                                .changed_byte = d.change}));
    // The file has a changed byte, and yet the run succeeds, which shows that s leaves out the
    // check and not just its messages. The lines naming the signature at the end are missing as
    // well, since nothing was verified.
    list.push_back(compact({.name = "compact_sealed_check_skipped",
                            .archive = sealed,
                            .args = {"-ts"},
                            .output = processing() + "Testing README.TXT\n" + stored_reports(readme.size()) + ok() + files(1),
                            .exact_tree = true,
                            .seal_text = "KOV test team",
                            .changed_byte = ChangedByte{SealedPart::archive, -1}}));
    // A sealed self-extractor verifies, and names its signature at the end.
    list.push_back(compact({.name = "compact_sealed",
                            .archive = archive_of({stored_member("README.TXT", readme)}),
                            .args = {"-t"},
                            .output = processing() + "*** Verifying KOV-SECURITY envelope ... Valid envelope!\n" +
                                      "Testing README.TXT\n" + stored_reports(readme.size()) + ok() + files(1) +
                                      "\n*** Valid KOV-SECURITY envelope signature:\n*** KOV test team\n",
                            .seal_text = "KOV test team"}));
}

// ---- existing files and the questions ----

void add_questions(std::vector<Scenario> &list)
{
    // The member is newer than the file set up below, so the switches that compare times would
    // take it. The scenarios about a newer file on disk build their own archive with the old
    // stamp.
    Bytes archive = archive_of({stored_member("README.TXT", readme, new_stamp)});
    SetupFile older{.path = "README.TXT", .content = to_bytes("old\n"), .stamp = old_stamp};
    std::string extracted = extracting("README.TXT") + stored_reports(readme.size()) + ok();
    // Refusing the first question ends the whole run with exit code 1 and without a count, unlike
    // refusing a single file, which only skips it.
    list.push_back(compact({.name = "compact_continue_extraction_no",
                            .archive = archive,
                            .input = "no\n",
                            .output = processing() + "Continue extraction? ",
                            .exit_code = 1,
                            .exact_tree = true}));
    // Traced line by line: "maybe" is no answer and brings up the choices, "  ye" counts as yes
    // because leading spaces are passed over and a beginning of the word is enough. At the second
    // question "yes please" is longer than the word and is refused, and "Y" is accepted in either
    // case.
    list.push_back(compact({.name = "compact_answers",
                            .archive = archive,
                            .input = "maybe\n  ye\nyes please\nY\n",
                            .output = processing() + "Continue extraction? Yes, No, or Quit? " + padded("README.TXT") +
                                      " exists, Overwrite? Yes, No, or Quit? " + extracted + files(1),
                            .setup = {older},
                            .files = {{.path = "README.TXT", .content = readme}}}));
    // An empty line or a line of spaces answers nothing: the choices are shown again.
    list.push_back(compact({.name = "compact_blank_answers",
                            .archive = archive,
                            .input = "\n   \ny\n\nYES\n",
                            .output = processing() + "Continue extraction? Yes, No, or Quit? Yes, No, or Quit? " +
                                      padded("README.TXT") + " exists, Overwrite? Yes, No, or Quit? " + extracted + files(1),
                            .setup = {older},
                            .files = {{.path = "README.TXT", .content = readme}}}));
    // w removes only the question about starting; the one about overwriting is still asked. A no
    // skips the file, keeps its old contents and is no error, so the exit code is not set.
    list.push_back(compact({.name = "compact_overwrite_declined",
                            .archive = archive,
                            .args = {"-w"},
                            .input = "n\n",
                            .output = processing() + padded("README.TXT") + " exists, Overwrite? Skipped README.TXT\n" +
                                      files(0),
                            .setup = {older},
                            .files = {{.path = "README.TXT", .content = to_bytes("old\n")}}}));
    // The same question as above, answered with q: the run stops at once, without the "Skipped"
    // line and the count, and with exit code 1. The file on disk stays as it was.
    list.push_back(compact({.name = "compact_quit",
                            .archive = archive,
                            .args = {"-w"},
                            .input = "q\n",
                            .output = processing() + padded("README.TXT") + " exists, Overwrite? ",
                            .exit_code = 1,
                            .setup = {older},
                            .files = {{.path = "README.TXT", .content = to_bytes("old\n")}}}));
    // The end of the input ends the run as Quit does.
    list.push_back(compact({.name = "compact_end_of_input",
                            .archive = archive,
                            .output = processing() + "Continue extraction? ",
                            .exit_code = 1,
                            .exact_tree = true}));
    // The NUL device as standard input ends the run the same way, on DOS too.
    list.push_back(compact({.name = "compact_input_from_the_null_device",
                            .archive = archive,
                            .output = processing() + "Continue extraction? ",
                            .exit_code = 1,
                            .exact_tree = true,
                            .input_from_nul = true}));
    // f takes only files that are already there. A missing one is skipped with the count at 0,
    // which is not an error.
    list.push_back(compact({.name = "compact_freshen_missing",
                            .archive = archive,
                            .args = {"-yf"},
                            .output = processing() + padded("README.TXT") + " does not exist, Skipped README.TXT\n" +
                                      files(0),
                            .exact_tree = true}));
    // The counterpart to the freshen case: u takes missing files as well as older ones, so the
    // same empty folder leads to a normal extraction.
    list.push_back(compact({.name = "compact_update_missing",
                            .archive = archive,
                            .args = {"-yu"},
                            .output = processing() + extracted + files(1),
                            .files = {{.path = "README.TXT", .content = readme}}}));
    // The stamps are the other way round here, 1990 in the archive and 2005 on disk. The file is
    // skipped without a question and keeps its contents.
    list.push_back(compact({.name = "compact_update_newer_on_disk",
                            .archive = archive_of({stored_member("README.TXT", readme, old_stamp)}),
                            .args = {"-yu"},
                            .output = processing() + padded("README.TXT") + " is same or newer, Skipped README.TXT\n" +
                                      files(0),
                            .setup = {{.path = "README.TXT", .content = to_bytes("new\n"), .stamp = new_stamp}},
                            .files = {{.path = "README.TXT", .content = to_bytes("new\n")}}}));
    // The same stamps as in the scenario before, but c drops the comparison, so the newer file is
    // replaced. f has no objection, because the file exists, and y answers the question about
    // overwriting.
    list.push_back(compact({.name = "compact_freshen_skip_time_check",
                            .archive = archive_of({stored_member("README.TXT", readme, old_stamp)}),
                            .args = {"-yfc"},
                            .output = processing() + extracted + files(1),
                            .setup = {{.path = "README.TXT", .content = to_bytes("new\n"), .stamp = new_stamp}},
                            .files = {{.path = "README.TXT", .content = readme}}}));
    // An existing file is skipped whatever its date: the member is newer, and y is given, yet
    // neither leads to overwriting.
    list.push_back(compact({.name = "compact_only_new",
                            .archive = archive,
                            .args = {"-yn"},
                            .output = processing() + padded("README.TXT") + " exists, Skipped README.TXT\n" + files(0),
                            .setup = {older},
                            .files = {{.path = "README.TXT", .content = to_bytes("old\n")}}}));
    // Declining a directory: the file cannot be created, an error.
    Bytes nested = archive_of({stored_member("A\\B\\C.TXT", notes)});
    // Refusing the folder has a harder result than refusing to overwrite: the file cannot be
    // opened, so besides "Skipped" it counts as an error and the exit code is 1. Neither A nor A\B
    // may be left behind.
    list.push_back(compact({.name = "compact_create_directory_declined",
                            .archive = nested,
                            .args = {"-w"},
                            .input = "n\n",
                            .output = processing() + "A\\B\\C.TXT, Create this directory? Can't open A\\B\\C.TXT\n" +
                                      "Skipped A\\B\\C.TXT\n" + files(0) + found(1),
                            .exit_code = 1,
                            .exact_tree = true}));
    // Two folders are missing, A and A\B, but there is one question and one line of input. A
    // second question would meet the end of the input and end the run.
    list.push_back(compact({.name = "compact_create_directories_once",
                            .archive = nested,
                            .args = {"-w"},
                            .input = "y\n",
                            .output = processing() + "A\\B\\C.TXT, Create this directory? " + extracting("A\\B\\C.TXT") +
                                      stored_reports(notes.size()) + ok() + files(1),
                            .files = {{.path = "A/B/C.TXT", .content = notes}},
                            .exact_tree = true}));
    // b asks even with y.
    list.push_back(compact({.name = "compact_install_directory",
                            .archive = archive_of({stored_member("README.TXT", readme)}),
                            .args = {"-by", "OUT\\"},
                            .input = "n\n  dest  \n",
                            .output = processing() + "\nOK to install to directory OUT\\ ? " +
                                      "\nEnter the install directory (blank = current): " +
                                      extracting_to("README.TXT", "DEST\\README.TXT") + stored_reports(readme.size()) +
                                      ok() + files(1),
                            .files = {{.path = "DEST/README.TXT", .content = readme}},
                            .exact_tree = true}));
}

// ---- names that try to leave the target folder: both programs write the same files ----

void add_hostile_names(std::vector<Scenario> &list)
{
    const struct {
        // The name in the archive, and where it must end up below OUT. A drive, a leading
        // backslash and each ".." are dropped, not worked out: A\..\..\B.TXT keeps its A and
        // becomes A\B.TXT, although the path taken literally would leave A again.
        const char *stored, *target;
    } names[] = {
        {"..\\..\\EVIL.TXT", "EVIL.TXT"},
        {"C:\\TMP\\X.DAT", "TMP\\X.DAT"},
        {"\\ROOT.TXT", "ROOT.TXT"},
        {"A\\..\\..\\B.TXT", "A\\B.TXT"},
    };
    // The members, the two output texts and the expected files grow together in the loop, one row
    // at a time, so that all four keep the same order as the archive.
    std::vector<MemberSpec> members;
    std::string full_lines, compact_lines;
    std::vector<ExpectedFile> expected;
    for (const auto &n : names) {
        members.push_back(stored_member(n.stored, notes));
        // The prefix is needed here: without it the helpers of this file would be chosen, with the
        // self-extractor's wording and percentages instead of the full program's.
        full_lines += e2e::extracting(n.stored, std::string("OUT\\") + n.target) + stored_progress() + e2e::ok();
        compact_lines += extracting_to(n.stored, std::string("OUT\\") + n.target) + stored_reports(notes.size()) + ok();
        std::string path = std::string("OUT/") + n.target;
        // Expected files are named with '/', the table uses the DOS separator. OUT/TMP\X.DAT
        // becomes OUT/TMP/X.DAT.
        for (char &c : path)
            c = c == '\\' ? '/' : c;
        expected.push_back({.path = path, .content = notes});
    }
    Bytes archive = archive_of(members);
    // Added without compact(), so the full archiver runs it. The archive, the arguments and the
    // expected files are shared with the next scenario, and only the text differs.
    list.push_back({.name = "hostile_names_full",
                    .archive = archive,
                    .args = {"-y", "OUT\\"},
                    .output = standard_processing() + full_lines + "    4 file(s)\n",
                    .files = expected,
                    .exact_tree = true});
    list.push_back(compact({.name = "hostile_names_compact",
                            .archive = archive,
                            .args = {"-y", "OUT\\"},
                            .output = processing() + compact_lines + files(4),
                            .files = expected,
                            .exact_tree = true}));
    // Under e the name part starts where the header says: a foreign host's position of
    // 0 leaves the path in it, and it is made relative all the same.
    MemberSpec foreign = stored_member("..\\..\\E.TXT", notes);
    foreign.host_os = kov::host_unix;
    // With position 0 the name part is the entire stored string. Under e that would carry "..\..\"
    // into the target, so the scenario fails if the path is removed only by trusting the header's
    // position.
    foreign.entry_name_position = 0;
    list.push_back(compact({.name = "hostile_name_part_compact",
                            .archive = archive_of({foreign}),
                            .args = {"-ey", "OUT\\"},
                            .output = processing() + extracting_to("..\\..\\E.TXT", "OUT\\E.TXT") +
                                      stored_reports(notes.size()) + ok() + files(1),
                            .files = {{.path = "OUT/E.TXT", .content = notes}},
                            .exact_tree = true}));
    // Control characters in a name: shown as '?' wherever the name is printed, and
    // never made a file (nor a folder on the way to one).
    const std::string title = "A\x1b]0;T\x07\x1b[2J", del = "SUB\x7f\\X.TXT";
    Bytes escapes = archive_of({stored_member(title, notes), stored_member(del, notes), stored_member("OK.TXT", notes)});
    // A refused name gives two lines, and both must show the filtered form; the raw characters
    // must not reach the output through either of them.
    auto refused = [](const std::string &shown) { return "Can't open " + shown + "\nSkipped " + shown + "\n"; };
    // Each control character becomes one '?', so the first name shows three of them. The second
    // name has its bad character in the folder, and the exact tree confirms that no such folder
    // was made. OK.TXT shows that the run goes on; the two refusals make the error count 2 and the
    // exit code 1.
    list.push_back(compact({.name = "compact_control_characters_in_names_refused",
                            .archive = escapes,
                            .args = {"-y"},
                            .output = processing() + refused("A?]0;T??[2J") + refused("SUB?\\X.TXT") +
                                      extracting("OK.TXT") + stored_reports(notes.size()) + ok() + files(1) + found(2),
                            .exit_code = 1,
                            .files = {{.path = "OK.TXT", .content = notes}},
                            .exact_tree = true}));
    auto tested = [](const std::string &shown) { return "Testing " + shown + "\n" + stored_reports(notes.size()) + ok(); };
    // Testing writes no files, so the same names are no obstacle: all three members pass, and only
    // the way they are shown is filtered.
    list.push_back(compact({.name = "compact_control_characters_in_names_shown",
                            .archive = escapes,
                            .args = {"-t"},
                            .output = processing() + tested("A?]0;T??[2J") + tested("SUB?\\X.TXT") + tested("OK.TXT") +
                                      files(3),
                            .exact_tree = true}));
    std::string crc = hex8(kov::crc32_of(notes));
    // Builds one list row for a member with the contents of notes. The mark is '+' for a member
    // stored with a path and a space for one without, so the row keeps its width.
    auto listed = [&crc](const std::string &shown, const char *path_mark) {
        return padded(shown) + "          6          6 1.000 97-11-16 12:00:00 " + crc + " A--W B" + path_mark + "0 \n";
    };
    // The plain list shows X.TXT without its folder, so the DEL in the folder name does not
    // appear, only the '+' for it. The totals are three times the 6 bytes of notes.
    list.push_back(compact({.name = "compact_control_characters_in_names_listed",
                            .archive = escapes,
                            .args = {"-l"},
                            .output = processing() + "Filename     " +
                                      "  Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
                                      "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n" +
                                      listed("A?]0;T??[2J", " ") + listed("X.TXT", "+") + listed("OK.TXT", " ") +
                                      "------------ ---------- ---------- -----\n     3 files         18         18 1.000\n",
                            .exact_tree = true}));
    // A member split across volumes (this program has none to follow): refused,
    // nothing written, one error each, whether extracted or tested.
    kov::MainHeaderSpec first_volume;
    first_volume.flags = kov::flag_volume;
    MemberSpec continues = stored_member("CONT.TXT", notes), started = stored_member("START.TXT", notes);
    // The two halves of the problem: this member goes on in a following volume, and the other one
    // starts at position 1000 of its file, so its beginning lies in an earlier volume. Either is
    // reason enough to refuse it, since the contents here would be incomplete.
    continues.flags = kov::flag_volume;
    started.flags = kov::flag_extended_position;
    started.extended_file_position = 1000;
    Bytes split = archive_of({continues, started, stored_member("OK.TXT", notes)}, first_volume);
    const std::string spans = "File spans volumes, Skipped CONT.TXT\nFile spans volumes, Skipped START.TXT\n";
    // The refused members are left out of the file count and appear as errors, 1 file and 2
    // errors. No part of either may be left on disk, while the complete member after them is
    // extracted as usual.
    list.push_back(compact({.name = "compact_member_in_volumes_refused",
                            .archive = split,
                            .args = {"-y"},
                            .output = processing() + spans + extracting("OK.TXT") + stored_reports(notes.size()) +
                                      ok() + files(1) + found(2),
                            .exit_code = 1,
                            .files = {{.path = "OK.TXT", .content = notes}},
                            .exact_tree = true}));
    list.push_back(compact({.name = "compact_member_in_volumes_fails_the_test",
                            .archive = split,
                            .args = {"-t"},
                            .output = processing() + spans + tested("OK.TXT") + files(1) + found(2),
                            .exit_code = 1,
                            .exact_tree = true}));
    // The 8-bit controls: '?' on a Linux terminal, glyphs of the code page on DOS.
    const std::string csi = "CSI\x9b" "2J.TXT", utf8 = "\xc3\x9c" "BUNG.TXT";
    kov::MainHeaderSpec commented;
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows;
    // written in one piece, the '2' would become part of the number.
    commented.comment = "del\x7f csi\x9b" "2J\n";
    Bytes eight_bit = archive_of({stored_member(csi, notes), stored_member(utf8, notes)}, commented);
    // The byte 0x9b alone becomes '?', in the comment and in the name. The second name also has a
    // byte from that range, 0x9c, but there it is the second half of a valid UTF-8 character, and
    // so the name is shown unchanged.
    list.push_back(compact({.name = "compact_eight_bit_controls_shown_on_the_host",
                            .archive = eight_bit,
                            .args = {"-t"},
                            .output = processing() + "del? csi?2J\n" + tested("CSI?2J.TXT") + tested(utf8) + files(2),
                            .target = Target::host_only,
                            .exact_tree = true}));
    // The same archive with 0x9b passed on as it is. DEL is still replaced in the comment, so on
    // DOS only the 8-bit range is treated differently.
    list.push_back(compact({.name = "compact_eight_bit_names_are_glyphs_on_dos",
                            .archive = eight_bit,
                            .args = {"-t"},
                            .output = processing() + "del? csi\x9b" "2J\n" + tested(csi) + tested(utf8) + files(2),
                            .target = Target::dos_only,
                            .exact_tree = true}));
}

// The groups append to one list and share no state beyond the constants at the top, so a new
// scenario can go into any of them without affecting the others.
std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    add_command_line(list);
    add_archive(list);
    add_listing(list);
    add_extraction(list);
    add_questions(list);
    add_hostile_names(list);
    return list;
}

// Kept at the end because objects at namespace scope in one file are initialized from top to
// bottom: readme, notes and the stamps are ready by the time this constructor receives the
// function that uses them.
Register registration(scenarios);

}  // namespace
