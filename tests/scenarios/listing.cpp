// listing.cpp -- the list and verbose list commands, the built-in command line, help
// and archives that are not there.
#include "expected_text.h"
#include "scenario.h"

using namespace e2e;
using kov::dos_stamp;

namespace {

// Five members that exercise every column: a text file, a folder, a long name with
// a 2001 stamp that is read-only, a UNIX member and a garbled backup file.
struct ListingArchive {
    // Complete archive image as finish() returned it. The scenarios give it to the run unchanged,
    // so one build can serve several command lines.
    kov::Bytes archive;
    // Checksums as hex8() text, ready to splice into the expected rows. The folder has none
    // because its row shows a literal 00000000.
    std::string crc_readme, crc_long, crc_tool, crc_garbled;
};

// Builds the same five members whatever the comment, so a scenario can vary the archive comment
// alone. Apart from the checksums, plain_listing() and verbose_listing() spell out every size,
// stamp, attribute and flag as literals: change a member here and both texts, with their totals,
// must follow.
ListingArchive listing_archive(const std::string &comment)
{
    kov::MainHeaderSpec main;
    main.comment = comment;
    main.created = dos_stamp(1997, 11, 16, 12, 0, 0);
    // Differs from the creation stamp so that swapping the two in the heading would fail the test.
    // Seconds are even throughout, since a DOS time counts in steps of two.
    main.modified = dos_stamp(1998, 3, 4, 5, 6, 8);
    kov::ArchiveBuilder builder(main);

    kov::MemberSpec readme = kov::stored_member("README.TXT", kov::to_bytes("Hello, world!\r\n"), dos_stamp(1997, 11, 16, 12, 0, 0));
    readme.file_type = kov::type_text;
    // Appears in the verbose listing alone, on its own line under the path; the plain listing
    // leaves it out.
    readme.comment = "First file\n";
    builder.add(readme);

    // No data and no sizes are set, so the row must show 0 and 0 with ratio 0.000: the case where
    // the ratio has no original size to divide by.
    kov::MemberSpec docs;
    docs.name = "DOCS";
    docs.file_type = kov::type_directory;
    docs.file_attributes = 0x10;
    docs.stamp = dos_stamp(1998, 1, 2, 3, 4, 6);
    builder.add(docs);

    // At 16 characters the base name overflows the 12-character name column, so the plain listing
    // gives it a line of its own and starts the figures on the next. The stored directory puts +
    // in the P column, and the year 2001 puts + in front of the date where a 19xx year has a
    // space.
    kov::MemberSpec long_name = kov::stored_member("DOCS\\VERYLONGNAME.TXT", kov::Bytes(100, 'a'), dos_stamp(2001, 2, 3, 4, 5, 6));
    // 0x20 archive plus 0x01 read-only, shown as A--R.
    long_name.file_attributes = 0x21;
    builder.add(long_name);

    kov::MemberSpec tool = kov::stored_member("unix/tool.sh", kov::to_bytes("#!/bin/sh\n"), dos_stamp(2000, 1, 1, 0, 0, 0));
    tool.host_os = kov::host_unix;
    // The name is stored with a forward slash; the verbose listing is expected to show it as
    // unix\tool.sh.
    tool.flags = kov::flag_slash_separator;
    tool.file_type = kov::type_text;
    // Octal 755, UNIX permission bits rather than DOS attributes, so the attribute column is
    // expected to stay blank.
    tool.file_attributes = 0x1ED;
    builder.add(tool);

    kov::MemberSpec garbled = kov::stored_member("GARBLED.BIN", kov::Bytes(20, 0x55), dos_stamp(1999, 12, 31, 23, 59, 58));
    // These two flags show as G in the G column and * in the B column.
    garbled.flags = kov::flag_garbled | kov::flag_backup;
    garbled.method = 1;
    // Declared by hand: 20 stored bytes against 50 gives the ratio 0.400. The bytes are no real
    // compressed stream, which is enough because the scenarios using this archive list it or show
    // help and never decode it.
    garbled.original_size = 50;
    garbled.file_crc = 0x12345678;
    // 0x20, 0x04, 0x02 and 0x01 together fill all four attribute letters, ASHR.
    garbled.file_attributes = 0x27;
    builder.add(garbled);

    ListingArchive result;
    result.archive = builder.finish();
    result.crc_readme = hex8(kov::crc32_of(readme.data));
    result.crc_long = hex8(kov::crc32_of(long_name.data));
    result.crc_tool = hex8(kov::crc32_of(tool.data));
    // Must equal the file_crc declared for the garbled member; a checksum computed from its 20
    // filler bytes would not match the listing.
    result.crc_garbled = hex8(0x12345678);
    return result;
}

const std::string &rule = list_rule;
// Follows a 13-character first cell in both listings, so the figures line up under the same
// headings in each.
const std::string &columns = list_columns;

std::string plain_listing(const ListingArchive &a)
{
    // Rows show base names only, without the stored directory. The totals are 15+0+100+10+50 = 175
    // and 15+0+100+10+20 = 145, and 145/175 rounds to 0.829.
    return std::string("Filename     ") + columns + rule +
           "README.TXT           15         15 1.000 97-11-16 12:00:00 " + a.crc_readme + " A--W T 0   \n"
           "DOCS                  0          0 0.000 98-01-02 03:04:06 00000000 ---W D 0   \n"
           "VERYLONGNAME.TXT \n"
           "                    100        100 1.000+01-02-03 04:05:06 " + a.crc_long + " A--R B+0   \n"
           "tool.sh              10         10 1.000+00-01-01 00:00:00 " + a.crc_tool + "      T+0   \n"
           "GARBLED.BIN          50         20 0.400 99-12-31 23:59:58 " + a.crc_garbled + " ASHR*B 1G  \n"
           "------------ ---------- ---------- -----\n"
           "    5 files         175        145 0.829 \n";
}

std::string verbose_listing(const ListingArchive &a)
{
    // Each member takes a numbered line with its full path, then its comment if it has one, then
    // the figures. Revision and host replace the name in the first 13 characters, so the rest of a
    // row equals the plain one and a long name needs no wrapping.
    return std::string("Sequence/Pathname/Comment\nRev Host OS  ") + columns + rule +
           "001) README.TXT\n"
           "First file\n"
           " 6  MS-DOS           15         15 1.000 97-11-16 12:00:00 " + a.crc_readme + " A--W T 0   \n"
           "002) DOCS\n"
           " 6  MS-DOS            0          0 0.000 98-01-02 03:04:06 00000000 ---W D 0   \n"
           "003) DOCS\\VERYLONGNAME.TXT\n"
           " 6  MS-DOS          100        100 1.000+01-02-03 04:05:06 " + a.crc_long + " A--R B+0   \n"
           "004) unix\\tool.sh\n"
           " 6  UNIX             10         10 1.000+00-01-01 00:00:00 " + a.crc_tool + "      T+0   \n"
           "005) GARBLED.BIN\n"
           " 6  MS-DOS           50         20 0.400 99-12-31 23:59:58 " + a.crc_garbled + " ASHR*B 1G  \n"
           "------------ ---------- ---------- -----\n"
           "    5 files         175        145 0.829 \n";
}

const std::string dates_created = "1997-11-16 12:00:00";

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    // Has to repeat the stamp set in listing_archive(). It is also expected for the archives below
    // that leave their main header's stamps at the defaults, so changing those defaults breaks
    // these scenarios too.
    uint32_t created = dos_stamp(1997, 11, 16, 12, 0, 0);
    uint32_t modified = dos_stamp(1998, 3, 4, 5, 6, 8);

    ListingArchive plain = listing_archive("An archive to list.\n");
    list.push_back({.name = "list_plain",
                    .archive = plain.archive,
                    .args = {"-l"},
                    .output = processing(created, modified) + "An archive to list.\n" + plain_listing(plain)});
    list.push_back({.name = "list_verbose",
                    .archive = plain.archive,
                    .args = {"-v"},
                    .output = processing(created, modified) + "An archive to list.\n" + verbose_listing(plain)});

    // The built-in command line applies only when the command line is empty.
    ListingArchive builtin = listing_archive("))-l\nShown after the built-in line.\n");
    // No args here: the first comment line acts as the command -l and is not printed. In the next
    // scenario -v is given, so that same line is printed as ordinary comment text and the verbose
    // listing results.
    list.push_back({.name = "builtin_line_applied",
                    .archive = builtin.archive,
                    .output = processing(created, modified) + "Shown after the built-in line.\n" + plain_listing(builtin)});
    list.push_back({.name = "builtin_line_ignored_with_an_argument",
                    .archive = builtin.archive,
                    .args = {"-v"},
                    .output = processing(created, modified) + "))-l\nShown after the built-in line.\n" +
                              verbose_listing(builtin)});

    // The modification stamp shows only from archiver version 6 on; control
    // characters of a comment show as '?'.
    kov::MainHeaderSpec old_main;
    old_main.archiver_version = 5;
    // The bell must turn into ?, while the tab and the line end pass through unchanged.
    old_main.comment = "Bell\a tab\t end\n";
    kov::ArchiveBuilder old_builder(old_main);
    // Does not match B.*, so nothing is listed: the column titles are missing, the totals are
    // zero, and the unmatched name counts as one error with exit code 1.
    old_builder.add(kov::stored_member("A.TXT", kov::to_bytes("x")));
    list.push_back({.name = "list_old_archiver_version",
                    .archive = old_builder.finish(),
                    .args = {"-l", "B.*"},
                    .output = processing(created, std::nullopt) + "Bell? tab\t end\n" +
                              "------------ ---------- ---------- -----\n"
                              "    0 files           0          0 0.000 \n"
                              "\nFound     1 error(s)!\n",
                    .exit_code = 1});

    std::string usage =
        "Usage: KOVSFXV [-command] [-switch(s)] [directory\\] [file(s)]\n"
        "Commands:\n"
        "e: Extract files            v: Verbosely list contents\n"
        "l: List contents            x: eXtract files with paths (default)\n"
        "t: Test contents\n"
        "Switches:\n"
        "a: skip security check      u: Update files\n"
        "b: prompt for directory     w: Write to filename\n"
        "c: skip time stamp Check    y: assume Yes on all queries\n"
        "d: check Disk space         z: assume yes for queries\n"
        "f: Freshen existing files      a - append file\n"
        "g: unGarble with password      c - create directory\n"
        "h: display this screen         k - disk space check\n"
        "i: no progress Indicator       m - ok to extract\n"
        "j: process Win95 archive       n - new filename prompt\n"
        "k: skip preset options         o - overwrite file\n"
        "m: overwrite readonly          r - erase type-ahead\n"
        "n: only New files              v - proceed to next volume\n"
        "o: set encryption module    #: start install at disk N\n"
        "p: match with Pathname      $: extract volume label\n"
        "r: set Recover mode         @: display program option\n"
        "s: disable file Share mode\n"
        "\n";
    std::string contact =
        "This self-extracting module is part of the KOV archiver. Questions about the\n"
        "self-extractor itself go to KOV Software. Please do not contact KOV Software\n"
        "about the application this archive installs: its own publisher supports it.\n";
    list.push_back({.name = "help", .archive = plain.archive, .args = {"-?"}, .output = banner() + usage + contact});
    // Same text as for -?, reached with / as the switch character and with no archive to open.
    list.push_back({.name = "help_h_without_archive", .args = {"/h"}, .output = banner() + usage + contact, .no_stub = true});

    // A stub with nothing behind it: not an archive, and the volume loop then asks
    // for the next volume, which the empty input cannot answer.
    list.push_back({.name = "not_an_archive",
                    .output = banner() + "@SFX@ is not an KOV archive\n\aOK to process next volume (2)? \n"
                              "Can't read file or unexpected end of file\n",
                    .exit_code = 9,
                    .no_stub = true});

    // Header faults end the run with their own exit codes.
    kov::ArchiveBuilder crc_builder{kov::MainHeaderSpec{}};
    kov::MemberSpec bad_crc = kov::stored_member("BAD.TXT", kov::to_bytes("data"));
    // Replaces the header's checksum, not the data's, so the run stops before any row or column
    // title is printed.
    bad_crc.header_crc = 0x0BADC0DE;
    crc_builder.add(bad_crc);
    list.push_back({.name = "header_crc_error",
                    .archive = crc_builder.finish(),
                    .args = {"-l"},
                    .output = processing(created, created) + "\nHeader CRC error!\n",
                    .exit_code = 3});

    kov::ArchiveBuilder bad_builder{kov::MainHeaderSpec{}};
    bad_builder.add(kov::stored_member("A.TXT", kov::to_bytes("data")));
    // Lies where the next member header is expected. The good member before it shows that earlier
    // work is still reported; the run then ends with exit code 2 and prints no file count.
    bad_builder.add_raw(kov::to_bytes("garbage"));
    list.push_back({.name = "bad_header",
                    .archive = bad_builder.finish(),
                    .args = {"-t"},
                    .output = processing(created, created) + "Testing A.TXT        " "  "
                              "     \b\b\b\b\b   0%\b\b\b\b\b 100%\b\b\b\b\bOK        \n\nBad header\n",
                    .exit_code = 2});
    return list;
}

// Constructed during static initialisation, so nothing has to call scenarios() by name. Keep it
// last: the strings and references above are then initialised before it.
Register registration(scenarios);

}  // namespace
