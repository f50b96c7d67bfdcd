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

MemberSpec with_headers(MemberSpec member, std::vector<Bytes> headers)
{
    member.extended_headers = std::move(headers);
    return member;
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
                    .files = {{.path = "BIN/SETUP.SH", .content = script, .read_only = false},
                              {.path = "README.TXT", .content = readme, .read_only = false}},
                    .exact_tree = true});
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
