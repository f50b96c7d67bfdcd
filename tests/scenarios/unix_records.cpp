// unix_records.cpp -- archives whose extended headers carry Unix modes, links and a
// command: the DOS programs extract them exactly as archives without them.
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

const Bytes script = to_bytes("#!/bin/sh\necho installed\n");
const Bytes readme = to_bytes("read me\n");
// KOVSFX's percentages for a stored member in one chunk.
const std::string compact_stored_progress = "   0%\b\b\b\b\b 100%\b\b\b\b\b 100%\b\b\b\b\b";

MemberSpec with_headers(MemberSpec member, std::vector<Bytes> headers)
{
    member.extended_headers = std::move(headers);
    return member;
}

MemberSpec with_mode(MemberSpec member, uint16_t mode) { return with_headers(std::move(member), {extended_header({mode_record(mode)})}); }

// A link member as kovpack writes it: its data is the target's text.
MemberSpec link_member(const std::string &name, const std::string &target)
{
    return with_headers(stored_member(name, to_bytes(target)), {extended_header({link_record(target)})});
}

std::string linking(const std::string &name, const std::string &target)
{
    return "Linking " + shown(name) + " -> " + target + "  " + ok();
}

std::string refused(const std::string &name, const std::string &target)
{
    return "Refused link to " + target + ", Skipped " + name + "\n";
}

// Modes kept on Linux: an executable, a read-only file, a private folder, and a
// member without a mode under the DOS read-only rule.
void add_modes(std::vector<Scenario> &list)
{
    MemberSpec old_style = stored_member("OLD.TXT", readme);
    old_style.file_attributes = 0x21;
    MemberSpec folder = with_mode(directory_member("PRIVATE"), 0750);
    list.push_back({.name = "unix_modes_kept",
                    .archive = archive_of({folder, with_mode(stored_member("PRIVATE\\SETUP.SH", script), 0755),
                                           with_mode(stored_member("FIXED.TXT", readme), 0444),
                                           with_mode(stored_member("SECRET.TXT", readme), 0600), old_style}),
                    .args = {"-y"},
                    .output = standard_processing() + extracting("PRIVATE") + progress_start() + ok() +
                              extracting("PRIVATE\\SETUP.SH") + stored_progress() + ok() + extracting("FIXED.TXT") +
                              stored_progress() + ok() + extracting("SECRET.TXT") + stored_progress() + ok() +
                              extracting("OLD.TXT") + stored_progress() + ok() + "    5 file(s)\n",
                    .files = {{.path = "PRIVATE", .directory = true, .mode = 0750},
                              {.path = "PRIVATE/SETUP.SH", .content = script, .mode = 0755},
                              {.path = "FIXED.TXT", .content = readme, .read_only = true, .mode = 0444},
                              {.path = "SECRET.TXT", .content = readme, .mode = 0600},
                              {.path = "OLD.TXT", .content = readme, .read_only = true}},
                    .target = Target::host_only,
                    .exact_tree = true});
}

struct HostileLink {
    const char *name;
    std::vector<MemberSpec> members;
    std::string lines;  // the member lines
    int extracted;      // accepted links count as extracted members
    std::string end;    // after the totals: the links that could not be made
    int errors;         // an empty run counts one more
    std::vector<ExpectedFile> files;
};

// Links on Linux: made after every file, only when they stay inside the target.
void add_links(std::vector<Scenario> &list)
{
    const HostileLink cases[] = {
        {"links_inside",
         {stored_member("lib\\v1\\a.txt", readme), link_member("lib\\current", "v1"),
          link_member("bin\\a", "../lib/current/a.txt"), link_member("top", "lib/v1/a.txt")},
         extracting("lib\\v1\\a.txt") + stored_progress() + ok() + linking("lib\\current", "v1") +
             linking("bin\\a", "../lib/current/a.txt") + linking("top", "lib/v1/a.txt"),
         4, "", 0,
         {{.path = "lib/v1/a.txt", .content = readme}, {.path = "lib/current", .link_target = "v1"},
          {.path = "bin/a", .link_target = "../lib/current/a.txt"}, {.path = "top", .link_target = "lib/v1/a.txt"}}},
        {"link_absolute",
         {link_member("passwd", "/etc/passwd")},
         refused("passwd", "/etc/passwd"), 0, "", 2, {{.path = "passwd", .absent = true}}},
        {"link_out_of_the_root",
         {link_member("sub\\up", "../../outside"), link_member("sub\\ok", "../sub")},
         refused("sub\\up", "../../outside") + linking("sub\\ok", "../sub"), 1, "", 1,
         {{.path = "sub/up", .absent = true}, {.path = "sub/ok", .link_target = "../sub"}}},
        // Each link of the chain would stay inside on its own, if ".." could follow
        // a link: it cannot, so the second is refused.
        {"link_chain_out_of_the_root",
         {link_member("a\\up", ".."), link_member("x", "a/up/../..")},
         linking("a\\up", "..") + refused("x", "a/up/../.."), 1, "", 1,
         {{.path = "a/up", .link_target = ".."}, {.path = "x", .absent = true}}},
        // The member below the link is written first, into a real folder; the link
        // then finds that folder in its place and is not made.
        {"link_then_member_below_it",
         {link_member("d", "/tmp"), link_member("e", "sub"), stored_member("e\\f.txt", readme)},
         refused("d", "/tmp") + linking("e", "sub") + extracting("e\\f.txt") + stored_progress() + ok(), 2,
         "Can't make link e\n", 2,
         {{.path = "e/f.txt", .content = readme}}},
        {"link_replaced_by_a_folder",
         {link_member("l", "sub"), directory_member("l")},
         linking("l", "sub") + extracting("l") + progress_start() + ok(), 2, "Can't make link l\n", 1,
         {{.path = "l", .directory = true}}},
        {"link_names_a_control_character",
         {link_member("c", "a\x1b[2Jb"), link_member("s", "a\\b"), link_member("dot", "./a"),
          link_member("empty_part", "a//b")},
         "Refused link to a?[2Jb, Skipped c\n" + refused("s", "a\\b") + refused("dot", "./a") +
             refused("empty_part", "a//b"),
         0, "", 5, {{.path = "c", .absent = true}, {.path = "s", .absent = true}}},
    };
    for (const HostileLink &c : cases) {
        std::string errors = c.errors > 0 ? "\nFound     " + std::to_string(c.errors) + " error(s)!\n" : "";
        list.push_back({.name = c.name,
                        .archive = archive_of(c.members),
                        .args = {"-y"},
                        .output = standard_processing() + c.lines + "    " + std::to_string(c.extracted) + " file(s)\n" +
                                  c.end + errors,
                        // An empty run ends with 1, refused members with 2.
                        .exit_code = c.errors == 0 ? 0 : c.extracted == 0 ? 1 : 2,
                        .files = c.files,
                        .target = Target::host_only,
                        .exact_tree = true});
    }
}

std::vector<Scenario> make()
{
    std::vector<Scenario> list;
    // Records of ours among other writers' headers, one of them larger than any of ours.
    Bytes archive = archive_of({
        with_headers(stored_member("BIN\\SETUP.SH", script),
                     {Bytes{'Z', 'Z', 9}, extended_header({mode_record(0755)})}),
        with_headers(stored_member("README.TXT", readme), {Bytes(3000, 'K'), extended_header({mode_record(0644)})}),
    });
    list.push_back({.name = "unix_records_extract",
                    .archive = archive,
                    .args = {"-y"},
                    .output = standard_processing() + extracting("BIN\\SETUP.SH") + stored_progress() + ok() +
                              extracting("README.TXT") + stored_progress() + ok() + "    2 file(s)\n",
                    .files = {{.path = "BIN/SETUP.SH", .content = script, .read_only = false, .mode = 0755},
                              {.path = "README.TXT", .content = readme, .read_only = false, .mode = 0644}},
                    .exact_tree = true});
    add_modes(list);
    add_links(list);
    // KOVSFX on Linux: the same rules in its own words.
    list.push_back({.name = "compact_unix_modes_and_links",
                    .archive = archive_of({with_mode(stored_member("bin\\setup.sh", script), 0750),
                                           link_member("setup", "bin/setup.sh"), link_member("up", "../x"),
                                           link_member("bin\\dir", "."), link_member("d", "bin"), directory_member("d")}),
                    .args = {"-y"},
                    .output = compact_processing(standard_stamp) + "Extracting bin\\setup.sh, " + compact_stored_progress + "OK   \n" +
                              "Linking setup -> bin/setup.sh, OK   \n" + "Refused link to ../x, Skipped up\n" +
                              "Refused link to ., Skipped bin\\dir\n" + "Linking d -> bin, OK   \n" +
                              "Extracting d, OK   \nCan't make link d\n     4 file(s)\n\nFound     3 error(s)!\n",
                    .exit_code = 1,
                    .files = {{.path = "bin/setup.sh", .content = script, .mode = 0750},
                              {.path = "setup", .link_target = "bin/setup.sh"},
                              {.path = "d", .directory = true}},
                    .target = Target::host_only,
                    .program = Program::compact,
                    .exact_tree = true});
    // A link it refuses for its name shows the target path the host's way, as files do.
    list.push_back({.name = "compact_refused_link_below_a_target",
                    .archive = archive_of({link_member("sub\\a\x01" "b", "x")}),
                    .args = {"-y", "--target", "out"},
                    .output = compact_processing(standard_stamp) + "Can't open out/sub/a?b\nSkipped sub\\a?b\n" +
                              "     0 file(s)\n\nFound     1 error(s)!\n",
                    .exit_code = 1,
                    .files = {{.path = "out/sub", .absent = true}},
                    .target = Target::host_only,
                    .program = Program::compact});
    list.push_back({.name = "unix_records_test",
                    .archive = archive,
                    .args = {"-t"},
                    .output = standard_processing() + testing_line("BIN\\SETUP.SH") + stored_progress() + ok() +
                              testing_line("README.TXT") + stored_progress() + ok() + "    2 file(s)\n",
                    .exact_tree = true});

    // A damaged header of ours is a damaged archive on Linux (DOS never reads it).
    MemberSpec damaged = with_headers(stored_member("README.TXT", readme), {Bytes{'K', 'X', 0x01, 0x09, 0x00, 0xED}});
    list.push_back({.name = "unix_records_damaged",
                    .archive = archive_of({stored_member("A.TXT", readme), damaged}),
                    .args = {"-y"},
                    .output = standard_processing() + extracting("A.TXT") + stored_progress() + ok() +
                              "\nCan't read file or unexpected end of file\n",
                    .exit_code = 2,
                    .files = {{.path = "A.TXT", .content = readme}, {.path = "README.TXT", .absent = true}},
                    .target = Target::host_only});

    // On DOS a link is the file of its target's text, and the command is not run.
    kov::MainHeaderSpec main;
    main.extended_headers = {extended_header({run_record({"SETUP.BAT", "-q"})})};
    Bytes linked = archive_of({with_headers(stored_member("LIB\\CURRENT", to_bytes("V1")), {extended_header({link_record("V1")})}),
                               stored_member("LIB\\V1\\A.TXT", readme)},
                              main);
    list.push_back({.name = "unix_link_on_dos",
                    .archive = linked,
                    .args = {"-y"},
                    .output = standard_processing() + extracting("LIB\\CURRENT") + stored_progress() + ok() +
                              extracting("LIB\\V1\\A.TXT") + stored_progress() + ok() + "    2 file(s)\n",
                    .files = {{.path = "LIB/CURRENT", .content = to_bytes("V1")}, {.path = "LIB/V1/A.TXT", .content = readme}},
                    .target = Target::dos_only,
                    .exact_tree = true});
    return list;
}

const Register registered(make);

}  // namespace
