// extraction.cpp -- extracting and testing members: targets under x, e and -w,
// refusals, CRC verdicts, progress, garbled members, text from other hosts, and
// member names that try to leave the target folder.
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


// These two contents, 13 and 6 bytes long, are what the scenarios below expect to find again in
// extracted files. They stand above the registration at the end of this namespace, so they are
// constructed before it.
const Bytes readme = to_bytes("Hello, world\n");
const Bytes notes = to_bytes("notes\n");

// A folder, a file inside it and a file beside it, in that order. The expected outputs list the
// members in archive order, so a change here must be repeated in each scenario that uses the tree.
std::vector<MemberSpec> tree_members()
{
    return {directory_member("DOCS"), stored_member("DOCS\\NOTES.TXT", notes), stored_member("README.TXT", readme)};
}

// One tree is reused here for paths, testing, disk space and patterns, so the differences in the
// expected output come from the arguments alone.
void add_targets(std::vector<Scenario> &list)
{
    Bytes tree = archive_of(tree_members());
    // The folder is reported and counted like a file, hence 3 files, but it has no data: its line
    // gets the start of the progress text and no percentage.
    list.push_back({.name = "extract_with_paths",
                    .archive = tree,
                    .args = {"-y"},
                    .output = standard_processing() + extracting("DOCS") + progress_start() + ok() +
                              extracting("DOCS\\NOTES.TXT") + stored_progress() + ok() + extracting("README.TXT") +
                              stored_progress() + ok() + "    3 file(s)\n",
                    .files = {{.path = "DOCS", .directory = true},
                              {.path = "DOCS/NOTES.TXT", .content = notes, .stamp = standard_stamp, .read_only = false},
                              {.path = "README.TXT", .content = readme, .stamp = standard_stamp}},
                    .exact_tree = true});
    // OUT is not set up beforehand, so the run has to create it as well as DOCS below it. The
    // output shows both names of each member, the stored one and the target.
    list.push_back({.name = "extract_with_paths_below_target",
                    .archive = tree,
                    .args = {"-x", "-y", "OUT\\"},
                    .output = standard_processing() + extracting("DOCS", "OUT\\DOCS") + progress_start() + ok() +
                              extracting("DOCS\\NOTES.TXT", "OUT\\DOCS\\NOTES.TXT") + stored_progress() + ok() +
                              extracting("README.TXT", "OUT\\README.TXT") + stored_progress() + ok() +
                              "    3 file(s)\n",
                    .files = {{.path = "OUT/DOCS/NOTES.TXT", .content = notes}, {.path = "OUT/README.TXT", .content = readme}},
                    .exact_tree = true});
    // With -e the stored folders are dropped: DOCS\SUB\NOTES.TXT goes to OUT\NOTES.TXT. This
    // archive has no folder member, and OUT exists before the run.
    list.push_back({.name = "extract_without_paths",
                    .archive = archive_of({stored_member("DOCS\\SUB\\NOTES.TXT", notes), stored_member("README.TXT", readme)}),
                    .args = {"-e", "-y", "OUT\\"},
                    .output = standard_processing() + extracting("DOCS\\SUB\\NOTES.TXT", "OUT\\NOTES.TXT") +
                              stored_progress() + ok() + extracting("README.TXT", "OUT\\README.TXT") + stored_progress() +
                              ok() + "    2 file(s)\n",
                    .setup = {{.path = "OUT", .directory = true}},
                    .files = {{.path = "OUT/NOTES.TXT", .content = notes}, {.path = "OUT/README.TXT", .content = readme}},
                    .exact_tree = true});
    // -d: a member needs its size in whole clusters plus the reserve.
    list.push_back({.name = "not_enough_disk_space",
                    .archive = tree,
                    .args = {"-y", "-d2147483647", "README.TXT"},
                    .output = standard_processing() + "Not enough disk space, Skipped README.TXT\n"
                                               "    0 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 1,
                    .exact_tree = true});
    // Testing goes through the folder member too and counts all three. An exact tree with no
    // expected files means that the test run must write nothing.
    list.push_back({.name = "test_members",
                    .archive = tree,
                    .args = {"-t"},
                    .output = standard_processing() + testing_line("DOCS") + progress_start() + ok() +
                              testing_line("DOCS\\NOTES.TXT") + stored_progress() + ok() + testing_line("README.TXT") +
                              stored_progress() + ok() + "    3 file(s)\n",
                    .exact_tree = true});
    // A pattern that selects nothing is not reported; the empty run is.
    list.push_back({.name = "pattern_selects_nothing",
                    .archive = tree,
                    .args = {"-y", "NOPE.TXT"},
                    .output = standard_processing() + "    0 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 1,
                    .exact_tree = true});
    // The pattern has no folder, yet it also selects DOCS\NOTES.TXT, so it is matched against the
    // last part of the name. DOCS has no extension and is passed over without a message.
    list.push_back({.name = "patterns_select_members",
                    .archive = tree,
                    .args = {"-t", "*.TXT"},
                    .output = standard_processing() + testing_line("DOCS\\NOTES.TXT") + stored_progress() + ok() +
                              testing_line("README.TXT") + stored_progress() + ok() + "    2 file(s)\n"});
}

// Each of the first five members departs from an acceptable one in a single field, so exactly one
// refusal applies to it. The last one is acceptable and shows that the run goes on after refusals.
std::vector<MemberSpec> refused_members()
{
    MemberSpec version = stored_member("VER.TXT", notes);
    version.min_version_to_extract = 6;
    // Only the flag is set and the data stays plain. The scenarios give no password, so the member
    // is refused before its data matters.
    MemberSpec garbled = stored_member("PASS.TXT", notes);
    garbled.flags = kov::flag_garbled;
    MemberSpec method = stored_member("METH.TXT", notes);
    method.method = 4;
    MemberSpec type = stored_member("TYPE.TXT", notes);
    type.file_type = 5;
    // A comment header is a known constant but not a member that can be extracted, so it gets the
    // same message as the unknown type 5, with its own number, 2.
    MemberSpec comment = stored_member("COMM.TXT", notes);
    comment.file_type = kov::type_comment_header;
    return {version, garbled, method, type, comment, stored_member("GOOD.TXT", notes)};
}

// One line for each refused member, in the order of refused_members(). Extraction and testing
// print the same text, so both scenarios share it.
const std::string refusals = "Unknown version: 6, Skipped VER.TXT\n"
                             "File is password encrypted, Skipped PASS.TXT\n"
                             "Unknown method: 4, Skipped METH.TXT\n"
                             "Unknown file type: 5, Skipped TYPE.TXT\n"
                             "Unknown file type: 2, Skipped COMM.TXT\n";

// The same archive is run twice to show that the command decides whether a refusal is an error:
// the lines are equal, the error count and the exit code are not.
void add_refusals(std::vector<Scenario> &list)
{
    Bytes archive = archive_of(refused_members());
    // Five refusals give five errors. GOOD.TXT is extracted, so the extra error for a run that
    // handled no file is not added.
    list.push_back({.name = "refusals_count_as_errors_when_extracting",
                    .archive = archive,
                    .args = {"-y"},
                    .output = standard_processing() + refusals + extracting("GOOD.TXT") + stored_progress() + ok() +
                              "    1 file(s)\n\nFound     5 error(s)!\n",
                    .exit_code = 2,
                    .files = {{.path = "GOOD.TXT", .content = notes}},
                    .exact_tree = true});
    // No error line is expected and no exit code is named, so the default of the scenario applies
    // in spite of the five refusals.
    list.push_back({.name = "refusals_are_no_errors_when_testing",
                    .archive = archive,
                    .args = {"-t"},
                    .output = standard_processing() + refusals + testing_line("GOOD.TXT") + stored_progress() + ok() +
                              "    1 file(s)\n"});

    // Without long-name support a WIN95 member needs -j.
    MemberSpec win95 = stored_member("WIN.TXT", notes);
    win95.host_os = kov::host_win95;
    Bytes win_archive = archive_of({win95});
    // Two errors from one member: the refusal itself, and the run that ended with 0 files. The
    // scenario is limited to the DOS target because the refusal depends on missing long-name
    // support.
    list.push_back({.name = "win95_member_needs_long_names",
                    .archive = win_archive,
                    .args = {"-y"},
                    .output = standard_processing() + "Requires WIN95 DOS support or -j option, Skipped WIN.TXT\n"
                                               "    0 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 1,
                    .target = Target::dos_only});
    // The same archive with -j: the refusal is gone and the member is extracted under its stored
    // name. No target is named here, unlike in the scenario before.
    list.push_back({.name = "win95_member_with_j",
                    .archive = win_archive,
                    .args = {"-y", "-j"},
                    .output = standard_processing() + extracting("WIN.TXT") + stored_progress() + ok() + "    1 file(s)\n",
                    .files = {{.path = "WIN.TXT", .content = notes}}});
}

void add_verdicts(std::vector<Scenario> &list)
{
    MemberSpec bad = stored_member("BAD.TXT", notes);
    // Only the stored checksum is wrong. The data is whole and has its declared length, so the
    // member is read to the end and fails at the verdict.
    bad.file_crc = 0x12345678;
    Bytes archive = archive_of({bad});
    // Shared by the two extracting scenarios, since -r changes what is kept and counted but not
    // this line. Testing prints another verb and builds its own.
    std::string line = standard_processing() + extracting("BAD.TXT") + stored_progress() + "CRC error!\n";
    // The damaged file is removed and not counted, so the run ends with 0 files. That adds a
    // second error to the CRC error.
    list.push_back({.name = "crc_error_leaves_no_file",
                    .archive = archive,
                    .args = {"-y"},
                    .output = line + "    0 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 3,
                    .files = {{.path = "BAD.TXT", .absent = true}},
                    .exact_tree = true});
    // With -r the file stays and counts as extracted. The run is no longer empty, so only the CRC
    // error is left, and the exit code is still 3.
    list.push_back({.name = "crc_error_kept_with_recover_mode",
                    .archive = archive,
                    .args = {"-y", "-r"},
                    .output = line + "    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3,
                    .files = {{.path = "BAD.TXT", .content = notes}}});
    // Testing counts a member it has read even when the verdict is bad: 1 file and 1 error, where
    // extraction without -r gives 0 files and 2 errors.
    list.push_back({.name = "crc_error_when_testing",
                    .archive = archive,
                    .args = {"-t"},
                    .output = standard_processing() + testing_line("BAD.TXT") + stored_progress() +
                              "CRC error!\n    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3});

    // A read-only member is extracted read-only; when its data is damaged it goes all
    // the same, although its attributes were set before the verdict.
    MemberSpec read_only = stored_member("RO.TXT", notes);
    // DOS attribute bits: 0x01 is read-only and 0x20 is archive.
    read_only.file_attributes = 0x21;
    // Copied after the attributes are set, so the damaged member is read-only as well. Only its
    // name and checksum differ.
    MemberSpec damaged = read_only;
    damaged.name = "ROBAD.TXT";
    damaged.file_crc = 0x12345678;
    list.push_back({.name = "read_only_members",
                    .archive = archive_of({read_only, damaged}),
                    .args = {"-y"},
                    .output = standard_processing() + extracting("RO.TXT") + stored_progress() + ok() +
                              extracting("ROBAD.TXT") + stored_progress() + "CRC error!\n" +
                              "    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3,
                    .files = {{.path = "RO.TXT", .content = notes, .read_only = true}, {.path = "ROBAD.TXT", .absent = true}},
                    .exact_tree = true});

    // Members that decode to fewer bytes than they declare fail like a CRC mismatch,
    // although the bytes they gave have the stored CRC-32.
    std::vector<MemberSpec> short_members = short_of_their_size();
    // -i leaves out the progress text, so the verdict follows the name directly. Testing counts
    // both failed members: 2 files, 2 errors.
    list.push_back({.name = "short_members_fail_when_testing",
                    .archive = archive_of(short_members),
                    .args = {"-t", "-i"},
                    .output = standard_processing() + testing_line("SHORT.TXT") + "CRC error!\n" +
                              testing_line("EMPTY.BIN") + "CRC error!\n    2 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 3});
    // Extraction counts neither member, so the two CRC errors are joined by the one for an empty
    // run: 3 in all.
    list.push_back({.name = "short_members_leave_no_file",
                    .archive = archive_of(short_members),
                    .args = {"-y", "-i"},
                    .output = standard_processing() + extracting("SHORT.TXT") + "CRC error!\n" + extracting("EMPTY.BIN") +
                              "CRC error!\n    0 file(s)\n\nFound     3 error(s)!\n",
                    .exit_code = 3,
                    .files = {{.path = "SHORT.TXT", .absent = true}, {.path = "EMPTY.BIN", .absent = true}},
                    .exact_tree = true});

    // The archive ends in the middle of a member's data: the partial file goes.
    kov::ArchiveBuilder builder{kov::MainHeaderSpec{}};
    // The size is repeated as 30000 in the offset and percentage sums below, and these must change
    // with it.
    builder.add(stored_member("BIG.DAT", Bytes(30000, 'x')));
    Bytes truncated = builder.finish();
    // The finished archive has 4 bytes after the data of its last member. This has to be worked
    // out before the resize, while the end is still in place.
    size_t data_start = truncated.size() - 4 - 30000;
    // The first chunk is at most 4096 bytes, so 5000 bytes always hold it whole. The second chunk
    // would need 24576 bytes and finds at least 904 but never enough, so the failure comes there
    // wherever the data starts.
    truncated.resize(data_start + 5000);
    // The first read stops at the next 4096-byte boundary. Data starting at 1808 within its block
    // would give 2288 bytes, data starting on a boundary the full 4096.
    int first_chunk = int(4096 - data_start % 4096);
    // Tenths of a percent are rounded to the nearest and then cut to whole percents. For 2288
    // bytes, 2303000 / 30000 is 76, which gives 7; for 4096 bytes it is 137, which gives 13.
    int percent = (first_chunk * 1000 + 15000) / 30000 / 10;
    // The read error ends the run: there is no verdict for the member, no file count and no error
    // count. The text is the same with and without -r.
    std::string broken = standard_processing() + extracting("BIG.DAT") + progress_start() + progress_percent(percent) +
                         "\nCan't read file or unexpected end of file\n";
    list.push_back({.name = "truncated_archive_leaves_no_partial_file",
                    .archive = truncated,
                    .args = {"-y"},
                    .output = broken,
                    .exit_code = 2,
                    .files = {{.path = "BIG.DAT", .absent = true}},
                    .exact_tree = true});
    // With -r the partial file holds just the first chunk. The bytes present from the incomplete
    // second chunk are not written.
    list.push_back({.name = "truncated_archive_with_recover_mode",
                    .archive = truncated,
                    .args = {"-y", "-r"},
                    .output = broken,
                    .exit_code = 2,
                    .files = {{.path = "BIG.DAT", .content = Bytes(size_t(first_chunk), 'x')}}});
}

// Stored data is read in chunks that end on 4096-byte boundaries of the file: data
// that starts 1808 bytes past a boundary comes as 2288 bytes, then 24576.
Bytes archive_with_data_at(uint32_t boundary_offset, const MemberSpec &member)
{
    MemberSpec padded = member;
    // The first pass measures where the data falls and pads the comment, the second checks the
    // result. If the data started at 100 and 1808 is wanted, 1708 characters are added and the
    // second pass returns the archive.
    for (int pass = 0; pass < 2; ++pass) {
        Bytes archive = archive_of({padded});
        size_t data_start = archive.size() - 4 - padded.data.size();
        size_t wanted = boundary_offset;
        // boundary_offset must be below 4096, since a remainder can never equal a larger value.
        if (data_start % 4096 == wanted)
            return archive;
        // Adding 4096 before the subtraction keeps the unsigned result from wrapping when the data
        // already lies past the wanted place. From 2000 to 1808 the padding is 3904, which moves
        // the data into the next block.
        padded.comment.append((wanted + 4096 - data_start % 4096) % 4096, 'c');
    }
    // Reached only when the padding did not bring the data to the wanted offset. The empty archive
    // then makes the scenario fail instead of testing other chunk sizes.
    return {};
}

void add_progress(std::vector<Scenario> &list)
{
    // After 2288 bytes the sum gives 76 tenths, shown as 7. After 24576 more, 26864 in all, it
    // gives 895 tenths, shown as 89 because the last digit is cut and not rounded.
    list.push_back({.name = "progress_of_a_large_stored_member",
                    .archive = archive_with_data_at(1808, stored_member("BIG.DAT", Bytes(30000, 'b'))),
                    .args = {"-t"},
                    .output = standard_processing() + testing_line("BIG.DAT") + progress_start() + progress_percent(7) +
                              progress_percent(89) + ok() + "    1 file(s)\n"});
    // The 1000 bytes end before the first 4096-byte boundary, so they come in one chunk and the
    // display goes straight to 100.
    list.push_back({.name = "progress_of_a_small_member",
                    .archive = archive_of({stored_member("SMALL.DAT", Bytes(1000, 's'))}),
                    .args = {"-t"},
                    .output = standard_processing() + testing_line("SMALL.DAT") + progress_start() + progress_percent(100) +
                              ok() + "    1 file(s)\n"});
    // The same member as before with -i: neither the start of the progress text nor a percentage
    // appears.
    list.push_back({.name = "no_progress_indicator",
                    .archive = archive_of({stored_member("SMALL.DAT", Bytes(1000, 's'))}),
                    .args = {"-t", "-i"},
                    .output = standard_processing() + testing_line("SMALL.DAT") + ok() + "    1 file(s)\n"});
    // An original size of 2^31 or more reads as negative: a byte count instead (and
    // the member, far shorter, fails).
    MemberSpec huge = stored_member("HUGE.DAT", Bytes(100, 'h'));
    // As a signed 32-bit number this is -2147483648. The member holds only 100 bytes, so it also
    // falls short of its declared size.
    huge.original_size = 0x80000000u;
    // Each count fills ten columns and is followed by ten backspaces, so that the next one
    // overwrites it. The last count is the declared size and not the 100 bytes read; with its sign
    // it takes eleven characters, but there are still ten backspaces.
    list.push_back({.name = "progress_as_byte_count",
                    .archive = archive_of({huge}),
                    .args = {"-t", "-i1"},
                    .output = standard_processing() + testing_line("HUGE.DAT") + "          \b\b\b\b\b\b\b\b\b\b" +
                              "         0\b\b\b\b\b\b\b\b\b\b" + "       100\b\b\b\b\b\b\b\b\b\b" +
                              "-2147483648\b\b\b\b\b\b\b\b\b\b" + "CRC error!\n    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3});
}

// Both scenarios use one archive and differ only in the password given with -g.
void add_garbled(std::vector<Scenario> &list)
{
    Bytes content = to_bytes("The secret plans, in full.\n");
    MemberSpec secret = stored_member("SECRET.TXT", content);
    secret.flags = kov::flag_garbled;
    // Must be the same value as the one handed to garble() below, since the run takes it from the
    // member's header to undo the garbling.
    secret.password_modifier = 0x5A;
    // The checksum is that of the plain text. This is what lets the run tell a right password from
    // a wrong one after decoding.
    secret.file_crc = kov::crc32_of(content);
    // Changes the data in place. The plain text stays in content, which the first scenario
    // compares with the extracted file.
    kov::garble(secret.data, "PASS", 0x5A);
    kov::MainHeaderSpec main;
    main.host_data = 1;  // encryption version 1: the built-in garble
    Bytes archive = archive_of({secret}, main);
    list.push_back({.name = "garbled_member_with_the_password",
                    .archive = archive,
                    .args = {"-y", "-gPASS"},
                    .output = standard_processing() + extracting("SECRET.TXT") + stored_progress() + ok() + "    1 file(s)\n",
                    .files = {{.path = "SECRET.TXT", .content = content}}});
    // A wrong password is not noticed at the start: the member is decoded to the end and then
    // fails its CRC. The file is removed, and the empty run adds the second error.
    list.push_back({.name = "garbled_member_with_a_wrong_password",
                    .archive = archive,
                    .args = {"-y", "-gWRONG"},
                    .output = standard_processing() + extracting("SECRET.TXT") + stored_progress() +
                              "CRC error!\n    0 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 3,
                    .files = {{.path = "SECRET.TXT", .absent = true}}});
}

void add_foreign_hosts(std::vector<Scenario> &list)
{
    // A UNIX text member loses bit 7 of its name and of every byte; its CRC-32 is
    // over the bytes as stored. A UNIX binary member gets a warning.
    Bytes text = {'c', 'a', 'f', 0xE9, '\n', 'e', 'n', 'd', '\n'};
    // Clearing bit 7 turns 0xC9 into 0x49, the letter I, and 0xE9 in the data into 0x69, the
    // letter i. So the file is CAFI.TXT and its first line reads cafi.
    MemberSpec unix_text = stored_member("CAF\xC9.TXT", text);
    unix_text.host_os = kov::host_unix;
    unix_text.file_type = kov::type_text;
    MemberSpec unix_binary = stored_member("TOOL.BIN", Bytes{0x80, 0xFF, '\n'});
    unix_binary.host_os = kov::host_unix;
    // The same byte 0xE9 in a text member that is not from UNIX stays as it is: the host and the
    // type together decide whether bit 7 is cleared.
    MemberSpec dos_text = stored_member("DOS.TXT", Bytes{'a', 0xE9, '\n', 'b', '\n'});
    dos_text.file_type = kov::type_text;
    // The warning stands between the name and the progress text, so the line for TOOL.BIN is put
    // together by hand instead of with extracting(). It is no error: all three members count and
    // no error line follows.
    list.push_back({.name = "text_and_binary_members_of_other_hosts",
                    .archive = archive_of({unix_text, unix_binary, dos_text}),
                    .args = {"-y"},
                    .output = standard_processing() + extracting("CAFI.TXT") + stored_progress() + ok() + "Extracting " +
                              shown("TOOL.BIN") + ", Warning! Binary file from a different OS  " + stored_progress() +
                              ok() + extracting("DOS.TXT") + stored_progress() + ok() + "    3 file(s)\n",
                    .files = {{.path = "CAFI.TXT", .content = to_bytes("cafi\nend\n"), .text = true},
                              {.path = "TOOL.BIN", .content = Bytes{0x80, 0xFF, '\n'}},
                              {.path = "DOS.TXT", .content = Bytes{'a', 0xE9, '\n', 'b', '\n'}, .text = true}},
                    .exact_tree = true});
}

void add_devices(std::vector<Scenario> &list)
{
    // -w sends every member to one path, a device included; a damaged member does
    // not delete the device.
    MemberSpec bad = stored_member("BAD.TXT", notes);
    bad.file_crc = 0x12345678;
    // A.TXT counts as extracted and BAD.TXT does not, so there is 1 file and only the CRC error.
    // The exact tree without files also rules out an ordinary file named NUL.
    list.push_back({.name = "write_to_the_null_device",
                    .archive = archive_of({stored_member("A.TXT", notes), bad}),
                    .args = {"-y", "-wNUL"},
                    .output = standard_processing() + extracting("A.TXT", "NUL") + stored_progress() + ok() +
                              extracting("BAD.TXT", "NUL") + stored_progress() +
                              "CRC error!\n    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3,
                    .exact_tree = true});
    // Member names after devices: hostile_names.cpp.
}

void add_volume_labels(std::vector<Scenario> &list)
{
    // Built from an empty spec and not with stored_member(), because a label is only a name with a
    // type and an attribute and has no data.
    MemberSpec label;
    label.name = "MYDISK";
    label.file_type = kov::type_volume_label;
    // The DOS attribute bit for a volume label.
    label.file_attributes = 0x08;
    Bytes archive = archive_of({label, stored_member("README.TXT", readme)});
    // Without the switch the label is passed over silently: no line, no error and no place in the
    // file count.
    list.push_back({.name = "volume_label_skipped_without_its_switch",
                    .archive = archive,
                    .args = {"-y"},
                    .output = standard_processing() + extracting("README.TXT") + stored_progress() + ok() + "    1 file(s)\n",
                    .files = {{.path = "README.TXT", .content = readme}},
                    .exact_tree = true});
    // Linux has no volume labels to set.
    list.push_back({.name = "volume_label_that_cannot_be_set",
                    .archive = archive,
                    .args = {"-y", "-$C"},
                    .output = standard_processing() + extracting("MYDISK") + "Set label error!\n" + extracting("README.TXT") +
                              stored_progress() + ok() + "    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 2,
                    .target = Target::host_only});
}

void add_hostile_names(std::vector<Scenario> &list)
{
    // Drive letters, leading separators and parts made of dots are dropped, and ordinary folders
    // stay. The dots are removed and not resolved: A\..\..\ESC5.TXT keeps its A. A slash between
    // two kept folders is shown as stored, as in B/C.
    struct Hostile {
        const char *name;    // as stored
        const char *target;  // below OUT, as DOS writes it
    } hostile[] = {
        {"..\\..\\ESC1.TXT", "OUT\\ESC1.TXT"},
        {"C:\\TMP\\ESC2.TXT", "OUT\\TMP\\ESC2.TXT"},
        {"\\ESC3.TXT", "OUT\\ESC3.TXT"},
        {"/ESC4.TXT", "OUT\\ESC4.TXT"},
        {"A\\..\\..\\ESC5.TXT", "OUT\\A\\ESC5.TXT"},
        {"...\\ESC6.TXT", "OUT\\ESC6.TXT"},
        {"B/../C\\..\\ESC7.TXT", "OUT\\B/C\\ESC7.TXT"},
        {"C:..\\ESC8.TXT", "OUT\\ESC8.TXT"},
        {"D:C:\\ESC9.TXT", "OUT\\ESC9.TXT"},
        {".\\.\\..\\ESCA.TXT", "OUT\\ESCA.TXT"},
    };
    // The members, the output and the expected files grow together, one entry of each for every
    // row of the table, so the output keeps the archive order.
    std::vector<MemberSpec> members;
    std::string output = standard_processing();
    std::vector<ExpectedFile> files;
    for (const Hostile &h : hostile) {
        // Each file contains its own stored name, so a file that ends up under the target of
        // another row is noticed by its content.
        MemberSpec m = stored_member(h.name, to_bytes(std::string(h.name) + "\n"));
        m.entry_name_position = 0;
        members.push_back(m);
        output += extracting(h.name, h.target) + stored_progress() + ok();
        std::string path = h.target;
        // The output shows the target with backslashes, but the expected tree is described with
        // forward slashes: OUT\B/C\ESC7.TXT becomes OUT/B/C/ESC7.TXT.
        for (char &c : path)
            if (c == '\\')
                c = '/';
        files.push_back({.path = path, .content = m.data});
    }
    // A name that, below the target folder, no longer fits a path is refused like a
    // file that cannot be opened.
    std::string long_name = std::string(300, 'L') + "\\" + std::string(299, 'M');
    members.push_back(stored_member(long_name, notes));
    std::string cut = long_name.substr(0, 511);
    output += "Can't open OUT\\" + cut.substr(0, 507) + "\nSkipped " + cut + "\n";
    // These two stored names begin with a separator, so without its removal they would land in the
    // root folder. They are looked for there by absolute path, outside the folder of the run.
    files.push_back({.path = "/ESC3.TXT", .absent = true});
    files.push_back({.path = "/ESC4.TXT", .absent = true});
    // The 10 files are the rows of the table and the 1 error is the name that is too long. A new
    // row changes the count, which is right-aligned in five columns.
    list.push_back({.name = "hostile_names_stay_below_the_target",
                    .archive = archive_of(members),
                    .args = {"-y", "OUT\\"},
                    .output = output + "   10 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 2,
                    .files = files,
                    .exact_tree = true});
}

// Collects the groups in a fixed order. A new group has to be called here, or its scenarios never
// reach the list.
std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    add_targets(list);
    add_refusals(list);
    add_verdicts(list);
    add_progress(list);
    add_garbled(list);
    add_foreign_hosts(list);
    add_devices(list);
    add_volume_labels(list);
    add_hostile_names(list);
    return list;
}

// Hands over the function and not a finished list. Constructing this object at program start is
// what makes the scenarios known, so nothing else here refers to it.
Register registration(scenarios);

}  // namespace
