// display_program.cpp -- -@: the display program started for every progress report
// with the archive, the member's stored name and the counts, directly and never
// through the command interpreter (a name holding < > | & stays an argument), and
// not for a member that is the display program itself.
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"

using namespace e2e;
using kov::Bytes;
using kov::MemberSpec;
using kov::stored_member;
using kov::to_bytes;

namespace {

constexpr size_t file_block = 4096;  // the stored copy reads up to these boundaries first
constexpr size_t stored_chunk = 24576;

// The log lines of a stored member of size bytes whose data starts at offset in
// the file: a report at 0, after every chunk read (its length not yet taken off the
// compressed count) and at the end.
std::string stored_reports(const std::string &name, size_t size, size_t offset, char command)
{
    auto line = [&](size_t done, size_t left) {
        return "@SFX@ " + name + " " + std::to_string(size) + " " + std::to_string(done) + " " +
               std::to_string(left) + " " + command + "\n";
    };
    std::string log = line(0, size);
    size_t done = 0;
    size_t chunk = std::min(size, file_block - offset % file_block);
    while (done < size) {
        log += line(done + chunk, size - done);
        done += chunk;
        chunk = std::min(size - done, stored_chunk);
    }
    return log + line(size, 0);
}

// Where the data of the last member of an archive starts (the stub is padded to
// whole 4096-byte blocks, so offsets within the archive keep their place in a block).
size_t last_data_offset(const Bytes &archive, size_t size) { return archive.size() - 4 - size; }

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    Bytes readme(30000);
    for (size_t i = 0; i < readme.size(); ++i)
        readme[i] = uint8_t('a' + i % 26);
    Bytes archive = archive_of({stored_member("README.TXT", readme)});
    // The default program, KOV$DISP.EXE, for a member read in three chunks.
    list.push_back({.name = "display_program_for_stored_member",
                    .archive = archive,
                    .args = {"-y", "-@"},
                    .output = standard_processing() + extracting("README.TXT") + ok() + "    1 file(s)\n",
                    .files = {{.path = "README.TXT", .content = readme},
                              {.path = "DISPLAY.LOG",
                               .content = to_bytes(stored_reports("README.TXT", readme.size(),
                                                                  last_data_offset(archive, readme.size()), 'X')),
                               .placeholders = true}},
                    .exact_tree = true,
                    .display_program = "KOV$DISP.EXE"});

    // Through a command interpreter this name would redirect output and start other
    // commands; started directly, it is one argument as stored, and nothing else is
    // written.
    const std::string hostile = "A<B>|&C.TXT";
    Bytes five = to_bytes("12345");
    Bytes hostile_archive = archive_of({stored_member(hostile, five)});
    list.push_back({.name = "display_program_gets_the_name_as_stored",
                    .archive = hostile_archive,
                    .args = {"-t", "-@SHOW.EXE"},
                    .output = standard_processing() + testing_line(hostile) + ok() + "    1 file(s)\n",
                    .files = {{.path = "DISPLAY.LOG",
                               .content = to_bytes(stored_reports(hostile, 5, last_data_offset(hostile_archive, 5), 'T')),
                               .placeholders = true}},
                    .exact_tree = true,
                    .display_program = "SHOW.EXE"});

    // The display program itself (its name in another case) runs no display program.
    Bytes both = archive_of({stored_member("show.exe", to_bytes("MZ program")), stored_member("README.TXT", five)});
    list.push_back({.name = "display_program_not_run_for_its_own_name",
                    .archive = both,
                    .args = {"-t", "-@SHOW.EXE"},
                    .output = standard_processing() + testing_line("show.exe") + ok() + testing_line("README.TXT") +
                              ok() + "    2 file(s)\n",
                    .files = {{.path = "DISPLAY.LOG",
                               .content = to_bytes(stored_reports("README.TXT", 5, last_data_offset(both, 5), 'T')),
                               .placeholders = true}},
                    .exact_tree = true,
                    .display_program = "SHOW.EXE"});
    // A program that cannot be started changes nothing in the run.
    list.push_back({.name = "display_program_missing",
                    .archive = archive,
                    .args = {"-t", "-@NOSUCH.EXE"},
                    .output = standard_processing() + testing_line("README.TXT") + ok() + "    1 file(s)\n",
                    .exact_tree = true});
    return list;
}

Register registration(scenarios);

}  // namespace
