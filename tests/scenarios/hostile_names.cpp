// hostile_names.cpp -- what an archive can put in a member's name or size: names of
// devices, control characters, names that reduce to nothing, a small member that
// declares a huge size; and recover mode 3 on a good archive.
#include "compressor.h"
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"

using namespace e2e;
using kov::Bytes;
using kov::MemberSpec;
using kov::stored_member;
using kov::to_bytes;

namespace {

const Bytes notes = to_bytes("notes\n");

// "Can't open %s" with the name, then the skip: each counts one error.
std::string refused(const std::string &shown)
{
    return "Can't open " + shown + "\nSkipped " + shown + "\n";
}

void add_device_names(std::vector<Scenario> &list)
{
    const std::vector<std::string> names = {"AUX", "NUL.TXT", "SUB\\AUX.C", "PRN.TXT", "CON", "CON.H"};
    std::vector<MemberSpec> members;
    for (const std::string &name : names)
        members.push_back(stored_member(name, notes));
    Bytes archive = archive_of(members);

    // On the host a member's name is a file's, whatever device DOS knows by it.
    std::string extracted;
    std::vector<ExpectedFile> files;
    for (const std::string &name : names) {
        extracted += extracting(name) + stored_progress() + ok();
        std::string path = name;
        for (char &c : path)
            c = c == '\\' ? '/' : c;
        files.push_back({.path = path, .content = notes});
    }
    files.push_back({.path = "SUB", .directory = true});
    list.push_back({.name = "device_names_are_files_on_the_host",
                    .archive = archive,
                    .args = {"-y"},
                    .output = standard_processing() + extracted + "    6 file(s)\n",
                    .files = files,
                    .target = Target::host_only,
                    .exact_tree = true});

    // DOS opens the device by such a name: the member is refused like a file that
    // cannot be opened, and nothing reaches the device. (DOSBox knows no AUX: the
    // DOS run names the devices it has.)
    const std::vector<std::string> dos_names = {"NUL", "NUL.TXT", "SUB\\PRN.C", "PRN.TXT", "CON", "CON.H"};
    std::vector<MemberSpec> dos_members;
    std::string refusals;
    for (const std::string &name : dos_names) {
        dos_members.push_back(stored_member(name, notes));
        refusals += refused(name);
    }
    list.push_back({.name = "device_names_are_refused_on_dos",
                    .archive = archive_of(dos_members),
                    .args = {"-y"},
                    .output = standard_processing() + refusals + "    0 file(s)\n\nFound     7 error(s)!\n",
                    .exit_code = 1,
                    .files = {{.path = "SUB", .directory = true}},
                    .target = Target::dos_only,
                    .exact_tree = true});
}

void add_control_characters(std::vector<Scenario> &list)
{
    // A name can carry terminal escape sequences and line ends: shown as '?', and
    // never made a file.
    const std::string title = "A\x1b]0;TITLE\x07\x1b[31mred";
    const std::string broken = "LINE\nBREAK.TXT";
    Bytes archive = archive_of({stored_member(title, notes), stored_member(broken, notes), stored_member("OK.TXT", notes)});
    list.push_back({.name = "control_characters_in_names_refused",
                    .archive = archive,
                    .args = {"-y"},
                    .output = standard_processing() + refused("A?]0;TITLE??[31mred") + refused("LINE?BREAK.TXT") +
                              extracting("OK.TXT") + stored_progress() + ok() + "    1 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 2,
                    .files = {{.path = "OK.TXT", .content = notes}},
                    .exact_tree = true});
    list.push_back({.name = "control_characters_in_names_shown",
                    .archive = archive,
                    .args = {"-t"},
                    .output = standard_processing() + testing_line("A?]0;TITLE??[31mred") + stored_progress() + ok() +
                              testing_line("LINE?BREAK.TXT") + stored_progress() + ok() + testing_line("OK.TXT") +
                              stored_progress() + ok() + "    3 file(s)\n",
                    .exact_tree = true});
    // DEL is a control character too. Of the bytes from 0x80 up, a Linux terminal
    // reads the 8-bit controls (the CSI 0x9B raw or encoded, a byte of a broken
    // sequence) as '?' and whole UTF-8 characters unchanged; on DOS every such byte is
    // a glyph of the code page, which no console driver acts on.
    const std::string del = "DEL\x7f.TXT";
    const std::string csi = "CSI\x9b" "2J.TXT", encoded = "ENC\xc2\x9b" "2J.TXT", utf8 = "\xc3\x9c" "BUNG.TXT";
    Bytes eight_bit = archive_of({stored_member(del, notes), stored_member(csi, notes), stored_member(encoded, notes),
                                  stored_member(utf8, notes)});
    auto tested = [](const std::string &shown) { return testing_line(shown) + stored_progress() + ok(); };
    list.push_back({.name = "eight_bit_controls_in_names_shown_on_the_host",
                    .archive = eight_bit,
                    .args = {"-t"},
                    .output = standard_processing() + tested("DEL?.TXT") + tested("CSI?2J.TXT") +
                              tested("ENC??2J.TXT") + tested(utf8) + "    4 file(s)\n",
                    .target = Target::host_only,
                    .exact_tree = true});
    list.push_back({.name = "eight_bit_names_are_glyphs_on_dos",
                    .archive = eight_bit,
                    .args = {"-t"},
                    .output = standard_processing() + tested("DEL?.TXT") + tested(csi) + tested(encoded) +
                              tested(utf8) + "    4 file(s)\n",
                    .target = Target::dos_only,
                    .exact_tree = true});
    // A comment without ESC is plain text: the same filter.
    kov::MainHeaderSpec commented;
    commented.comment = "del\x7f csi\x9b" "2J \xc3\x9c\n";
    list.push_back({.name = "eight_bit_controls_in_a_comment_shown_on_the_host",
                    .archive = archive_of({stored_member("OK.TXT", notes)}, commented),
                    .args = {"-t"},
                    .output = standard_processing() + "del? csi?2J \xc3\x9c\n" + tested("OK.TXT") + "    1 file(s)\n",
                    .target = Target::host_only,
                    .exact_tree = true});
}

void add_empty_names(std::vector<Scenario> &list)
{
    // Nothing is left of these once made relative: the stored name is shown.
    const std::vector<std::string> names = {"..", ".", "", "////"};
    std::vector<MemberSpec> members;
    std::string refusals;
    for (const std::string &name : names) {
        members.push_back(stored_member(name, notes));
        refusals += refused(name);
    }
    list.push_back({.name = "names_that_reduce_to_nothing",
                    .archive = archive_of(members),
                    .args = {"-y"},
                    .output = standard_processing() + refusals + "    0 file(s)\n\nFound     5 error(s)!\n",
                    .exit_code = 1,
                    .exact_tree = true});
}

void add_huge_declared_size(std::vector<Scenario> &list)
{
    // A few hundred compressed bytes that declare 2 GB: decoding stops at the first
    // block that would begin past the data, and the member fails; nothing stays
    // behind. (The zero fill after the last block's header bits gives one block of
    // 65536 zeros first, two full windows drawn as 0%.)
    Bytes text;
    int lines = 0;
    auto add_line = [&] {
        for (char c : "the member declares more than its data holds " + std::to_string(lines++) + "\n")
            text.push_back(uint8_t(c));
    };
    while (text.size() < 2000)
        add_line();
    // That block starts inside the data only if the last block ends before the last
    // byte does: lines are added until the encoder's bits fall so.
    while (kov::compress_window(text.data(), 0, text.size(), kov::member_options(1, false)).bits >=
           8 * kov::compress_data(text, 1).size())
        add_line();
    MemberSpec huge = kov::compressed_member("HUGE.TXT", text, 1);
    huge.original_size = 0x7FFFFFFFu;
    Bytes archive = archive_of({huge, stored_member("AFTER.TXT", notes)});
    std::string line = extracting("HUGE.TXT") + progress_start() + progress_percent(0) + progress_percent(0) +
                       "Bad file data, " + progress_percent(100) + "CRC error!\n";
    list.push_back({.name = "declared_size_beyond_the_data",
                    .archive = archive,
                    .args = {"-y"},
                    .output = standard_processing() + line + extracting("AFTER.TXT") + stored_progress() + ok() +
                              "    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3,
                    .files = {{.path = "HUGE.TXT", .absent = true}, {.path = "AFTER.TXT", .content = notes}},
                    .exact_tree = true});
}

void add_recover_mode_3(std::vector<Scenario> &list)
{
    // -r2 after -&s only keeps damaged output: a good archive reads as without -r.
    MemberSpec bad = stored_member("BAD.TXT", notes);
    bad.file_crc = 0x12345678;
    list.push_back({.name = "recover_mode_3_reads_headers_plainly",
                    .archive = archive_of({stored_member("A.TXT", notes), bad}),
                    .args = {"-&s", "-r2", "-y"},
                    .output = standard_processing() + extracting("A.TXT") + stored_progress() + ok() +
                              extracting("BAD.TXT") + stored_progress() + "CRC error!\n    2 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3,
                    .files = {{.path = "A.TXT", .content = notes}, {.path = "BAD.TXT", .content = notes}},
                    .exact_tree = true});
}

Register registration([] {
    std::vector<Scenario> list;
    add_device_names(list);
    add_control_characters(list);
    add_empty_names(list);
    add_huge_declared_size(list);
    add_recover_mode_3(list);
    return list;
});

}  // namespace

namespace {

// Counts past 16 bits: 65536 failed members are still errors, and 65537 members
// are counted as 65537. The archives are built member by member into one builder
// (every test process registers them).
std::vector<Scenario> counting_scenarios()
{
    std::vector<Scenario> list;
    kov::ArchiveBuilder failing;
    failing.add(stored_member("GOOD.TXT", notes));
    std::string lines = extracting("GOOD.TXT") + stored_progress() + ok();
    MemberSpec unknown = stored_member("M00000", {});
    unknown.method = 4;
    lines.reserve(lines.size() + 65536u * 34u);
    for (int i = 0; i < 65536; ++i) {
        std::snprintf(unknown.name.data(), unknown.name.size() + 1, "M%05d", i);
        failing.add(unknown);
        lines += "Unknown method: 4, Skipped " + unknown.name + "\n";
    }
    list.push_back({.name = "error_count_past_16_bits",
                    .archive = failing.finish(),
                    .args = {"-y"},
                    .output = standard_processing() + lines + "    1 file(s)\n\nFound 65536 error(s)!\n",
                    .exit_code = 2,
                    .files = {{.path = "GOOD.TXT", .content = notes}},
                    .exact_tree = true});
    kov::ArchiveBuilder many;
    MemberSpec member = stored_member("N00000", to_bytes("x"));
    const std::string line_end = stored_progress() + ok();
    const std::string line_start = testing_line(member.name).substr(0, 8);  // "Testing "
    const std::string padding = testing_line(member.name).substr(8 + member.name.size());
    std::string tested;
    tested.reserve(65537u * (line_start.size() + 6 + padding.size() + line_end.size()));
    for (int i = 0; i < 65537; ++i) {
        std::snprintf(member.name.data(), member.name.size() + 1, "N%05d", i);
        many.add(member);
        tested += line_start + member.name + padding + line_end;
    }
    list.push_back({.name = "file_count_past_16_bits",
                    .archive = many.finish(),
                    .args = {"-t"},
                    .output = standard_processing() + tested + "65537 file(s)\n",
                    .target = Target::host_only,
                    .exact_tree = true});
    // The compact program counts as far: 65537 members tested that all fail, and
    // 65536 listed with their totals.
    const std::string reports = "   0%\b\b\b\b\b 100%\b\b\b\b\b 100%\b\b\b\b\b";
    kov::ArchiveBuilder failing_compact, listed_compact;
    MemberSpec damaged = member;
    damaged.file_crc = 0x12345678;
    std::string compact_tested, compact_listed;
    for (int i = 0; i < 65537; ++i) {
        std::snprintf(damaged.name.data(), damaged.name.size() + 1, "N%05d", i);
        failing_compact.add(damaged);
        compact_tested += "Testing " + damaged.name + "\n" + reports + "Data error!\n";
        if (i == 65536)
            break;
        listed_compact.add(damaged);
        char line[100];
        std::snprintf(line, sizeof line, "%-12s %10d %10d 1.000 97-11-16 12:00:00 12345678 A--W B 0 \n",
                      damaged.name.c_str(), 1, 1);
        compact_listed += line;
    }
    list.push_back({.name = "compact_counts_past_16_bits",
                    .archive = failing_compact.finish(),
                    .args = {"-t"},
                    .output = compact_processing(standard_stamp) + compact_tested +
                              " 65537 file(s)\n\nFound 65537 error(s)!\n",
                    .exit_code = 1,
                    .target = Target::host_only,
                    .program = Program::compact,
                    .exact_tree = true});
    list.push_back({.name = "compact_list_count_past_16_bits",
                    .archive = listed_compact.finish(),
                    .args = {"-l"},
                    .output = compact_processing(standard_stamp) + "Filename     " +
                              "  Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n"
                              "------------ ---------- ---------- ----- ----------------- -------- ---- ----\n" +
                              compact_listed +
                              "------------ ---------- ---------- -----\n 65536 files      65536      65536 1.000\n",
                    .target = Target::host_only,
                    .program = Program::compact,
                    .exact_tree = true});
    return list;
}

#ifndef KOV_SANITIZED_TESTS
// Every test process registers every scenario: under the sanitizers these two would
// cost each one seconds, for nothing they could find there.
Register counting(counting_scenarios);
#endif

}  // namespace
