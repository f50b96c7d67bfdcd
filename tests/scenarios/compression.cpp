// compression.cpp -- members of methods 1, 2 and 3 made by kovpack's encoder,
// extracted and tested: progress per window, text line ends, garbled data, damaged
// streams and unconsumed bytes.
#include <random>

#include "compressor.h"
#include "expected_text.h"
#include "scenario.h"

using namespace e2e;
using kov::Bytes;
using kov::dos_stamp;
using kov::MemberSpec;

namespace {

// packed() gives this stamp to the members, and header_lines() builds the expected heading from
// it. archive_of() does not copy it into the main header, so the heading also depends on what
// MainHeaderSpec holds by default.
const uint32_t created = dos_stamp(1997, 11, 16, 12, 0, 0);

std::string header_lines() { return processing(created, created); }

// Members go in by vector order, and the expected output of each scenario lists them in that same
// order. The main header matters only to the garbled archive; the other callers take the default.
Bytes archive_of(const std::vector<MemberSpec> &members, kov::MainHeaderSpec main = {})
{
    kov::ArchiveBuilder builder(main);
    for (const MemberSpec &m : members)
        builder.add(m);
    return builder.finish();
}

// Text with its line ends, as a DOS text file holds it after extraction (LF only
// here; the runner adds the CRs on DOS).
Bytes prose(size_t size)
{
    static const char *words[] = {"window ", "match ", "literal ", "the ", "of ", "code ", "block ", "table ", "\n"};
    // A fixed seed gives the same text on each call and platform, since the standard fixes the
    // sequence of mt19937. A shorter prose() is therefore a prefix of a longer one: the 26624-byte
    // text is the 26625-byte text without its last byte.
    std::mt19937 random(5);
    Bytes out;
    // The loop adds whole words and may run past size, by at most 7 bytes with the longest word of
    // 8 characters. The resize below cuts the excess, so the text can end inside a word.
    while (out.size() < size) {
        const char *w = words[random() % 9];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(size);
    return out;
}

// Sixteen letters at random: about half the size compressed, and matches too short
// to move the window-end progress reports across a percent.
Bytes letters(size_t size)
{
    std::mt19937 random(9);
    Bytes out(size);
    for (uint8_t &b : out)
        b = uint8_t('a' + random() % 16);
    return out;
}

MemberSpec packed(const std::string &name, const Bytes &content, uint8_t method)
{
    MemberSpec m = kov::compressed_member(name, content, method);
    m.stamp = created;
    return m;
}

// The same compressed bytes under another method number.
MemberSpec relabelled(MemberSpec m, const std::string &name, uint8_t method)
{
    // The parameter is a copy, so the caller's member keeps its own name and method. Data, sizes
    // and CRC stay as they were, which makes the method number the only thing that differs for the
    // decoder.
    m.name = name;
    m.method = method;
    return m;
}

void add_round_trips(std::vector<Scenario> &list)
{
    // 3000 bytes stay well below one window, so the three small members show the same progress as
    // small stored ones, with no report from inside the data.
    Bytes small = prose(3000);
    Bytes big = letters(100000);
    MemberSpec one = packed("SMALL1.TXT", small, 1);
    one.file_type = kov::type_text;
    MemberSpec two = packed("SMALL2.TXT", small, 2);
    two.file_type = kov::type_text;
    MemberSpec three = packed("SMALL3.TXT", small, 3);
    three.file_type = kov::type_text;
    MemberSpec large = packed("LETTERS.BIN", big, 1);
    Bytes archive = archive_of({one, two, three, large});
    // 100000 bytes: reports at 0 and at each full window of 26624 bytes.
    std::string large_progress = progress_start() + progress_percent(26) + progress_percent(53) + progress_percent(79);
    // The percentages are rounded to tenths and then cut: 26624 of 100000 is 26.6 and prints 26,
    // 79872 is 79.9 and prints 79. The last 20128 bytes do not fill a window and add no report of
    // their own.
    list.push_back({.name = "compressed_members_test",
                    .archive = archive,
                    .args = {"-t"},
                    .output = header_lines() + testing_line("SMALL1.TXT") + stored_progress() + ok() +
                              testing_line("SMALL2.TXT") + stored_progress() + ok() + testing_line("SMALL3.TXT") +
                              stored_progress() + ok() + testing_line("LETTERS.BIN") + large_progress + ok() +
                              "    4 file(s)\n"});
    // The three text members are compared as text, because their line ends may be converted on
    // extraction. LETTERS.BIN is not marked as text and has to match byte for byte.
    list.push_back({.name = "compressed_members_extract",
                    .archive = archive,
                    .args = {"-y"},
                    .output = header_lines() + extracting("SMALL1.TXT") + stored_progress() + ok() +
                              extracting("SMALL2.TXT") + stored_progress() + ok() + extracting("SMALL3.TXT") +
                              stored_progress() + ok() + extracting("LETTERS.BIN") + large_progress + ok() +
                              "    4 file(s)\n",
                    .files = {{.path = "SMALL1.TXT", .content = small, .text = true},
                              {.path = "SMALL2.TXT", .content = small, .text = true},
                              {.path = "SMALL3.TXT", .content = small, .text = true},
                              {.path = "LETTERS.BIN", .content = big}},
                    .exact_tree = true});

    // One window exactly, one window and a byte, an empty member, and one set of
    // compressed bytes under all three method numbers.
    Bytes window = prose(26624);
    // The extra byte puts a full-window report just before the end: 26624 of 26625 rounds to
    // 100.0, so 100 percent is expected although one byte is still to come.
    Bytes window_and_one = prose(26625);
    // Built as a stored member and then renumbered, this one has a compression method but no
    // compressed bytes, so there is no block to read. With a size of zero the closing report is
    // the opening one again, not 100 percent.
    MemberSpec empty = kov::stored_member("EMPTY.BIN", Bytes{});
    empty.method = 1;
    // Packed once and copied under the other two numbers below. All three copies must unpack to
    // the same window, which shows that methods 1, 2 and 3 share one stream format.
    MemberSpec same = packed("SAME1.BIN", window, 1);
    list.push_back({.name = "compressed_window_edges",
                    .archive = archive_of({packed("WINDOW.BIN", window, 1), packed("WINDOW1.BIN", window_and_one, 3),
                                           empty, same, relabelled(same, "SAME2.BIN", 2),
                                           relabelled(same, "SAME3.BIN", 3)}),
                    .args = {"-y"},
                    .output = header_lines() + extracting("WINDOW.BIN") + stored_progress() + ok() +
                              extracting("WINDOW1.BIN") + progress_start() + progress_percent(100) + ok() +
                              extracting("EMPTY.BIN") + progress_start() + progress_start() + ok() +
                              extracting("SAME1.BIN") + stored_progress() + ok() + extracting("SAME2.BIN") +
                              stored_progress() + ok() + extracting("SAME3.BIN") + stored_progress() + ok() +
                              "    6 file(s)\n",
                    .files = {{.path = "WINDOW.BIN", .content = window},
                              {.path = "WINDOW1.BIN", .content = window_and_one},
                              {.path = "EMPTY.BIN", .content = Bytes{}},
                              {.path = "SAME1.BIN", .content = window},
                              {.path = "SAME2.BIN", .content = window},
                              {.path = "SAME3.BIN", .content = window}},
                    .exact_tree = true});
}

void add_damage(std::vector<Scenario> &list)
{
    // A block whose code-length code claims 31 lengths: a bad table at once.
    MemberSpec bad = kov::stored_member("BAD.BIN", Bytes{0x00, 0x02, 0xF8, 0x00, 0x00, 0x00});
    bad.method = 1;
    // The claimed size has to be above zero, or there would be nothing to decode and the bad table
    // would not be met.
    bad.original_size = 500;
    bad.file_crc = 0x12345678;
    // Good data followed by bytes the decoder never reaches.
    Bytes content = prose(5000);
    MemberSpec longer = packed("LONGER.TXT", content, 1);
    // Appended after packing, so only the data grows while the other fields still describe the
    // good text. The text decodes completely, yet the leftover bytes alone must turn the verdict
    // into a CRC error.
    longer.data.insert(longer.data.end(), {1, 2, 3, 4});
    // No report comes between the start and the message, because the table fails before any
    // output. The run then still goes on to 100 percent and the CRC verdict, so a damaged member
    // ends like any other.
    std::string bad_line = progress_start() + "Bad file data, " + progress_percent(100) + "CRC error!\n";
    // When testing, damaged members still count as files: 3 files, 2 of them with errors. FINE.TXT
    // comes last to show that the reader finds the next header after a failed stream and after
    // unconsumed bytes.
    list.push_back({.name = "compressed_damage_test",
                    .archive = archive_of({bad, longer, packed("FINE.TXT", content, 2)}),
                    .args = {"-t"},
                    .output = header_lines() + testing_line("BAD.BIN") + bad_line + testing_line("LONGER.TXT") +
                              stored_progress() + "CRC error!\n" + testing_line("FINE.TXT") + stored_progress() + ok() +
                              "    3 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 3});
    // When extracting, the damaged member is not counted and its file must be gone, so the total
    // is 1 file and 1 error.
    list.push_back({.name = "compressed_damage_extract",
                    .archive = archive_of({bad, packed("FINE.TXT", content, 2)}),
                    .args = {"-y"},
                    .output = header_lines() + extracting("BAD.BIN") + bad_line + extracting("FINE.TXT") +
                              stored_progress() + ok() + "    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3,
                    .files = {{.path = "BAD.BIN", .absent = true}, {.path = "FINE.TXT", .content = content}},
                    .exact_tree = true});
}

void add_garbled(std::vector<Scenario> &list)
{
    Bytes content = prose(4000);
    MemberSpec secret = kov::compressed_member("SECRET.TXT", content, 1, true);
    secret.flags = kov::flag_garbled;
    secret.password_modifier = 0x21;
    // Garbling comes after compression, so the decoder must see the bytes ungarbled first.
    // Password and modifier have to equal the -g switch and the header field set above, or the
    // first scenario would fail like the second.
    kov::garble(secret.data, "PASS", 0x21);
    kov::MainHeaderSpec main;
    // Encryption version 1 selects the built-in garble, so no external module is needed beside the
    // program.
    main.host_data = 1;
    Bytes archive = archive_of({secret}, main);
    list.push_back({.name = "compressed_garbled_with_the_password",
                    .archive = archive,
                    .args = {"-y", "-gPASS"},
                    .output = header_lines() + extracting("SECRET.TXT") + stored_progress() + ok() + "    1 file(s)\n",
                    .files = {{.path = "SECRET.TXT", .content = content}}});
    // A wrong password garbles the first block's codes: a bad table, after a pause.
    list.push_back({.name = "compressed_garbled_with_a_wrong_password",
                    .archive = archive,
                    .args = {"-t", "-gWRONG"},
                    .output = header_lines() + testing_line("SECRET.TXT") + progress_start() +
                              "Bad file data or bad password, " + progress_percent(100) +
                              "CRC error!\n    1 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 3});
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    add_round_trips(list);
    add_damage(list);
    add_garbled(list);
    return list;
}

// Constructing this object at program start hands the function over; nothing else in the file
// refers to scenarios().
Register registration(scenarios);

}  // namespace
