// volumes.cpp -- sets that span volumes, made by kovpack's splitter: a member
// written across three volumes into one file, the volume questions and who answers
// them, a declined or missing volume, -#, a volume of another set, a part that fails
// its check, a member whose next part never comes, the name after 99, listing and
// testing a whole set, and the diskette question on a drive DOS sees as removable.
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"
#include "volume_split.h"

using namespace e2e;
using kov::Bytes;
using kov::MemberSpec;
using kov::stored_member;
using kov::to_bytes;

namespace {

// The four bytes here and the three of small_z put small members around BIG.DAT, so the first
// volume holds a whole member before a cut one, and the last volume a whole member after the final
// part.
const Bytes small_a = to_bytes("aaa\n");
const Bytes small_z = to_bytes("zz\n");
constexpr size_t volume_size = 600;

// The content is computed so that a part written at a wrong position shows up. Multiplying by 7
// alone would repeat every 256 bytes; the i / 251 term makes byte i + 256 differ from byte i by 1
// or 2. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 after truncation. With 1200 bytes here
// and 7 in the small members, the set's data alone is more than two volumes of 600 can hold.
Bytes big_content()
{
    Bytes data(1200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + i / 251);
    return data;
}

// A set made as kovpack makes it: the stored members cut into volumes of 600 bytes.
std::vector<Bytes> make_set(const std::vector<MemberSpec> &members, kov::MainHeaderSpec main = {})
{
    // The member's own data goes in beside its header as the bytes to cut. That fits stored
    // members, whose packed bytes are the file's bytes, so make_set must not be given compressed
    // ones.
    std::vector<kov::SplitMember> split;
    for (const MemberSpec &member : members)
        split.push_back({member, member.data});
    // The volumes come back in set order: the first serves as the scenario's archive, the later
    // ones become the SFX.Enn files.
    return kov::split_into_volumes(main, split, kov::stored_part, kov::VolumeLayout{.volume_size = volume_size});
}

// One record of a volume as the scenarios need it.
struct Part {
    std::string name;
    // Two bits matter in these scenarios: kov::flag_volume says the member goes on in the next
    // volume, and kov::flag_extended_position says this part begins later than the start of the
    // file.
    uint8_t flags;
    // Counts the bytes stored in this volume, not the length of the whole file, so BIG.DAT's parts
    // add up to 1200.
    uint32_t size;
    uint32_t position;  // the extended file position, 0 when absent
};

// Fields are little-endian: the bytes 34 12 give 0x1234. The at() calls throw when a read runs
// past the volume, so a malformed volume stops the walk in parts_of with an exception and not with
// invented values.
uint16_t get16(const Bytes &b, size_t at) { return uint16_t(b.at(at) | (b.at(at + 1) << 8)); }
// The low word comes first. The high word is widened to 32 bits before the shift, so its top bit
// cannot land in the sign of an int.
uint32_t get32(const Bytes &b, size_t at) { return get16(b, at) | (uint32_t(get16(b, at + 2)) << 16); }

// The member records of a volume (the main header skipped).
std::vector<Part> parts_of(const Bytes &volume)
{
    // Walks the headers from offset 0, so the volume must begin with its main header and must not
    // carry extended headers. Expected positions and sizes are read back this way from what the
    // splitter really produced, and no cut point has to be written into the scenarios by hand.
    std::vector<Part> parts;
    size_t at = 0;
    bool main = true;
    for (;;) {
        // The two bytes before the size are stepped over unchecked. A size of zero marks the end
        // of the archive and is the normal way out of the loop.
        uint16_t size = get16(volume, at + 2);
        if (size == 0)
            return parts;
        size_t basic = at + 4;
        // For a header at 40 with a basic size of 46, basic is 44 and next is 44 + 46 + 6 = 96. If
        // the member stores 4 bytes, the following header is at 100.
        size_t next = basic + size + 4 + 2;  // the CRC and an empty extended chain
        if (!main) {
            // The first byte of the basic header gives the length of its fixed part, and the name
            // starts right after that. Going through this byte keeps the name correct when the
            // fixed part grows by the extended position. The string constructor stops at the
            // name's terminating zero.
            Part part{reinterpret_cast<const char *>(&volume.at(basic + volume[basic])), volume[basic + 4],
                      get32(volume, basic + 12), 0};
            // The four bytes at offset 30 are a position only when the flag is set; without it
            // they belong to something else, so the position stays 0.
            if (part.flags & kov::flag_extended_position)
                part.position = get32(volume, basic + 30);
            parts.push_back(part);
            // A member's stored bytes lie between its headers and the next header. The main header
            // has none, which is why this step is inside the branch.
            next += part.size;
        }
        main = false;
        at = next;
    }
}

// Ends in a comma and a space because ok() follows on the same line.
std::string continued() { return "Continued on next volume, "; }

// The wording for a part that does not begin its file: the position in decimal takes its place
// before the two spaces that precede the progress text. A first part, at position 0, uses the
// plain extracting() line.
std::string extracting_at(const std::string &name, uint32_t position)
{
    return "Extracting " + shown(name) + " at position " + std::to_string(position) + "  ";
}

// The count is right-aligned in five columns, so 2 gives four spaces and the digit. It counts
// parts handled in one volume, not finished files: the three volumes report 2, 1 and 2 for three
// members.
std::string files(int count)
{
    char text[32];
    std::snprintf(text, sizeof text, "%5d file(s)\n", count);
    return text;
}

// The leading newline sets the line apart from the text before it, which gives an empty line after
// a finished line. Runs that stop at once on a fatal volume error, such as volume_missing_under_y,
// do not print this summary.
std::string errors(int count)
{
    char text[32];
    std::snprintf(text, sizeof text, "\nFound %5d error(s)!\n", count);
    return text;
}

// The three-volume set: A.TXT and BIG.DAT's first part, its second part, its third
// part and Z.TXT.
struct ThreeVolumes {
    // This field must stay declared before second_at and third_at: members are initialised in
    // declaration order, and those two are read out of the volumes.
    std::vector<Bytes> volumes = make_set(
        {stored_member("A.TXT", small_a), stored_member("BIG.DAT", big_content()), stored_member("Z.TXT", small_z)});
    // The position of the second part is also the number of BIG.DAT bytes in the first volume. The
    // scenarios use it both in the expected text and as the length of the file left when the run
    // gets no further. The at() calls throw if the split gives fewer volumes than the set needs.
    uint32_t second_at = parts_of(volumes.at(1)).at(0).position;
    // Likewise the length of the first two parts together, which add_later_starts uses to prepare
    // a file that lacks just its end.
    uint32_t third_at = parts_of(volumes.at(2)).at(0).position;

    // File numbers run one behind the volume numbers in the questions: volume 2 is SFX.E01 and
    // volume 3 is SFX.E02. The arguments let a scenario put a damaged or foreign volume in place
    // of a good one.
    std::vector<SetupFile> continuation_files(const Bytes &second, const Bytes &third) const
    {
        return {{.path = "SFX.E01", .content = second}, {.path = "SFX.E02", .content = third}};
    }
    // The undamaged case. The first volume is not among these files, because the scenarios pass it
    // as the archive itself.
    std::vector<SetupFile> continuation_files() const { return continuation_files(volumes.at(1), volumes.at(2)); }

    // What each volume prints when all is extracted.
    std::string first_volume() const
    {
        // No bell or volume question is part of these three texts. Callers put them in between,
        // since they depend on the switches and on the kind of drive.
        return extracting("A.TXT") + stored_progress() + ok() + extracting("BIG.DAT") + stored_progress() +
               continued() + ok() + files(2);
    }
    std::string second_volume() const
    {
        return extracting_at("BIG.DAT", second_at) + stored_progress() + continued() + ok() + files(1);
    }
    std::string third_volume() const
    {
        return extracting_at("BIG.DAT", third_at) + stored_progress() + ok() + extracting("Z.TXT") +
               stored_progress() + ok() + files(2);
    }
    std::vector<ExpectedFile> all_extracted() const
    {
        // The order matters: add_later_starts picks entries 1 and 2, BIG.DAT and Z.TXT, by index.
        return {{.path = "A.TXT", .content = small_a},
                {.path = "BIG.DAT", .content = big_content(), .stamp = standard_stamp},
                {.path = "Z.TXT", .content = small_z}};
    }
};

// A volume whose parts were changed after the split (another CRC, other flags).
Bytes changed_volume(const std::vector<MemberSpec> &members, uint8_t main_flags)
{
    // The main header's flags are separate from the members' own. With kov::flag_volume here the
    // run goes on to another volume; with 0 the set ends with this one, whatever its last member
    // claims.
    kov::MainHeaderSpec main;
    main.flags = main_flags;
    return archive_of(members, main);
}

// The length must not exceed the content. It is cast because iterator offsets are signed.
Bytes first_part_of(const Bytes &content, size_t length) { return Bytes(content.begin(), content.begin() + long(length)); }

// Builds a part by hand as the splitter would, so that a scenario can then change a single
// property. The offset and length must lie inside the content, and the flags are taken as given.
MemberSpec big_part(const Bytes &content, size_t offset, size_t length, uint8_t flags)
{
    MemberSpec part = stored_member("BIG.DAT", Bytes(content.begin() + long(offset), content.begin() + long(offset + length)));
    part.flags = flags;
    // The position is recorded only along with its flag, so a part at offset 0 can be built
    // without one.
    if (flags & kov::flag_extended_position)
        part.extended_file_position = uint32_t(offset);
    return part;
}

void add_whole_set_runs(std::vector<Scenario> &list, const ThreeVolumes &set)
{
    // On a hard disk -y answers every volume question; the bell rings before each
    // volume and once at the end.
    list.push_back({.name = "volumes_extracted_with_y",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .output = standard_processing() + set.first_volume() + "\a" + set.second_volume() + "\a" +
                              set.third_volume() + "\a",
                    .setup = set.continuation_files(),
                    .files = set.all_extracted(),
                    .exact_tree = true});
    // Without -y the first \"y\" answers \"Continue extraction?\" and the other two admit volumes
    // 2 and 3. The bell now comes just before each volume question.
    list.push_back({.name = "volumes_extracted_with_answers",
                    .archive = set.volumes[0],
                    .input = "y\ny\ny\n",
                    .output = standard_processing() + "Continue extraction? " + set.first_volume() +
                              "\aOK to process next volume (2)? " + set.second_volume() +
                              "\aOK to process next volume (3)? " + set.third_volume() + "\a",
                    .setup = set.continuation_files(),
                    .files = set.all_extracted(),
                    .exact_tree = true});
    // Testing names BIG.DAT once per volume, but without a position and without the \"Continued\"
    // note, so the texts of ThreeVolumes cannot be reused here.
    list.push_back({.name = "volumes_tested",
                    .archive = set.volumes[0],
                    .args = {"-t", "-y"},
                    .output = standard_processing() + testing_line("A.TXT") + stored_progress() + ok() +
                              testing_line("BIG.DAT") + stored_progress() + ok() + files(2) + "\a" +
                              testing_line("BIG.DAT") + stored_progress() + ok() + files(1) + "\a" +
                              testing_line("BIG.DAT") + stored_progress() + ok() + testing_line("Z.TXT") +
                              stored_progress() + ok() + files(2) + "\a",
                    .setup = set.continuation_files(),
                    .exact_tree = true});
}

// The listing shows each volume's members with their V and X marks, and from the
// second volume on the totals of the whole set under the volume's own.
void add_listing(std::vector<Scenario> &list, const ThreeVolumes &set)
{
    // The size fills two columns and the ratio is fixed at 1.000 because stored data is as long as
    // the original. V marks a part that goes on in the next volume, X one that continues an
    // earlier volume; a middle part shows both.
    auto line = [](const std::string &name, uint32_t size, uint32_t crc, char v, char x) {
        char text[160];
        std::snprintf(text, sizeof text, "%-12s %10u %10u 1.000 97-11-16 12:00:00 %08X A--W B 0 %c%c\n", name.c_str(),
                      size, size, crc, v, x);
        return std::string(text);
    };
    // The same format serves a volume's own totals and those of the set so far.
    auto totals = [](int count, uint32_t size) {
        char text[96];
        std::snprintf(text, sizeof text, "%5d files  %10u %10u 1.000 \n", count, size, size);
        return std::string(text);
    };
    // Sizes and positions come from the volumes themselves, so the expected listing follows the
    // splitter wherever it cuts.
    std::vector<Part> first = parts_of(set.volumes[0]), second = parts_of(set.volumes[1]),
                      third = parts_of(set.volumes[2]);
    Bytes big = big_content();
    // A part's checksum covers just its own bytes and not the whole file, so each row of BIG.DAT
    // shows a different slice's CRC.
    auto crc_of = [&big](uint32_t from, uint32_t size) {
        return kov::crc32_of(Bytes(big.begin() + from, big.begin() + from + size));
    };
    // The set totals build up volume by volume: 2 parts, then 3, then 5. BIG.DAT therefore counts
    // three times, while the sizes still end at 4 + 1200 + 3 = 1207.
    uint32_t first_total = first[0].size + first[1].size;
    uint32_t second_total = first_total + second[0].size;
    std::string heading = "Filename     " + list_columns + list_rule;
    // The heading is printed again for each volume. The first volume has a single totals line; the
    // later ones show their own line and then the running one, such as totals(1, ...) followed by
    // totals(3, ...).
    list.push_back({.name = "volumes_listed",
                    .archive = set.volumes[0],
                    .args = {"-l", "-y"},
                    .output = standard_processing() + heading + line("A.TXT", first[0].size, kov::crc32_of(small_a), ' ', ' ') +
                              line("BIG.DAT", first[1].size, crc_of(0, first[1].size), 'V', ' ') + totals_rule +
                              totals(2, first_total) + "\a" + heading +
                              line("BIG.DAT", second[0].size, crc_of(second[0].position, second[0].size), 'V', 'X') +
                              totals_rule + totals(1, second[0].size) + totals(3, second_total) + "\a" + heading +
                              line("BIG.DAT", third[0].size, crc_of(third[0].position, third[0].size), ' ', 'X') +
                              line("Z.TXT", third[1].size, kov::crc32_of(small_z), ' ', ' ') + totals_rule +
                              totals(2, third[0].size + third[1].size) +
                              totals(5, second_total + third[0].size + third[1].size) + "\a",
                    .setup = set.continuation_files(),
                    .exact_tree = true});
}

void add_interrupted_sets(std::vector<Scenario> &list, const ThreeVolumes &set)
{
    // What BIG.DAT holds when the run stops after the first volume: the bytes before the second
    // part's position.
    Bytes first_part = first_part_of(big_content(), set.second_at);
    // Declining volume 2 keeps BIG.DAT's first part with its stamp.
    list.push_back({.name = "volume_declined",
                    .archive = set.volumes[0],
                    .input = "y\nn\n",
                    .output = standard_processing() + "Continue extraction? " + set.first_volume() +
                              "\aOK to process next volume (2)? " + errors(1),
                    .exit_code = 1,
                    .setup = set.continuation_files(),
                    .files = {{.path = "A.TXT", .content = small_a},
                              {.path = "BIG.DAT", .content = first_part, .stamp = standard_stamp}},
                    .exact_tree = true});
    // A volume that cannot be opened is asked for again.
    list.push_back({.name = "volume_missing_asked_again",
                    .archive = set.volumes[0],
                    .input = "y\ny\nn\n",
                    .output = standard_processing() + "Continue extraction? " + set.first_volume() +
                              "\aOK to process next volume (2)? Can't open @DIR@SFX.E01\n" +
                              "\aOK to process next volume (2)? " + errors(1),
                    .exit_code = 1,
                    .setup = {{.path = "SFX.E02", .content = set.volumes[2]}},
                    .files = {{.path = "A.TXT", .content = small_a},
                              {.path = "BIG.DAT", .content = first_part, .stamp = standard_stamp}},
                    .exact_tree = true});
    // Under -y a missing volume ends the run, and the half-written BIG.DAT goes with
    // it, unless recover mode keeps what was written.
    list.push_back({.name = "volume_missing_under_y",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .output = standard_processing() + set.first_volume() + "\a\nCan't open @DIR@SFX.E01\n",
                    .exit_code = 6,
                    .setup = {{.path = "SFX.E02", .content = set.volumes[2]}},
                    .files = {{.path = "A.TXT", .content = small_a}, {.path = "BIG.DAT", .absent = true}}});
    // The same run as the one before except for -r: the messages and the exit code are unchanged,
    // and the difference lies in BIG.DAT being left with its first part.
    list.push_back({.name = "volume_missing_under_y_recovering",
                    .archive = set.volumes[0],
                    .args = {"-y", "-r"},
                    .output = standard_processing() + set.first_volume() + "\a\nCan't open @DIR@SFX.E01\n",
                    .exit_code = 6,
                    .setup = {{.path = "SFX.E02", .content = set.volumes[2]}},
                    .files = {{.path = "A.TXT", .content = small_a}, {.path = "BIG.DAT", .content = first_part}}});
    // A volume that holds no archive loses BIG.DAT's second part: the member is
    // reported and its third part skipped; the run goes on with the volume after it.
    list.push_back({.name = "volume_holding_no_archive",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .output = standard_processing() + set.first_volume() + "\a@DIR@SFX.E01 is not an KOV archive\n" +
                              "BIG.DAT is incomplete: its next part is missing\n\aSkipped BIG.DAT\n" +
                              extracting("Z.TXT") + stored_progress() + ok() + files(1) + "\a" + errors(2),
                    .exit_code = 9,
                    .setup = set.continuation_files(to_bytes("no archive in here\n"), set.volumes[2]),
                    .files = {{.path = "A.TXT", .content = small_a},
                              {.path = "BIG.DAT", .content = first_part, .stamp = standard_stamp},
                              {.path = "Z.TXT", .content = small_z}},
                    .exact_tree = true});
    // A volume of another set: its first member continues another file.
    Bytes other = changed_volume({[] {
                                      MemberSpec m = stored_member("OTHER.DAT", to_bytes("other part\n"));
                                      // The flag makes this member a continuation, here of
                                      // OTHER.DAT at byte 500, while the run is in the middle of
                                      // BIG.DAT. A member without the flag would lead to the
                                      // milder outcome of volume_does_not_continue.
                                      m.flags = kov::flag_extended_position;
                                      m.extended_file_position = 500;
                                      return m;
                                  }()},
                                 0);
    // The wrong volume is fatal even under -y: the run ends with 2 before reaching SFX.E02, prints
    // no error summary, and the partial BIG.DAT is removed as it is for a missing volume.
    list.push_back({.name = "volume_of_another_set",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .output = standard_processing() + set.first_volume() + "\a\nInvalid multiple volume file sequence\n",
                    .exit_code = 2,
                    .setup = set.continuation_files(other, set.volumes[2]),
                    .files = {{.path = "A.TXT", .content = small_a}, {.path = "BIG.DAT", .absent = true}}});
}

// A part that fails its check ends its member: the file is deleted, and the later
// part is skipped rather than written into the deleted file.
void add_failed_parts(std::vector<Scenario> &list, const ThreeVolumes &set)
{
    Bytes big = big_content();
    // The real second part supplies the offset and the size, so the replacement built below fits
    // exactly between the first and third parts.
    std::vector<Part> second = parts_of(set.volumes[1]);
    MemberSpec bad = big_part(big, second[0].position, second[0].size, kov::flag_volume | kov::flag_extended_position);
    // Flipping one bit of the right CRC guarantees a mismatch while the data stays intact, so the
    // CRC is the sole thing wrong with this part.
    bad.file_crc = kov::crc32_of(bad.data) ^ 1u;
    // The volume flag is kept so that the run goes on to SFX.E02, where the skipping of the third
    // part can be seen.
    Bytes bad_second = changed_volume({bad}, kov::flag_volume);
    // The failed part is not counted, hence files(0) for its volume. Skipping the third part adds
    // no further error, so the total stays at 1, and Z.TXT is still extracted from the same
    // volume.
    list.push_back({.name = "volume_part_fails_its_check",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .output = standard_processing() + set.first_volume() + "\a" + extracting_at("BIG.DAT", set.second_at) +
                              stored_progress() + "CRC error!\n" + files(0) + "\a" + "Skipped BIG.DAT\n" +
                              extracting("Z.TXT") + stored_progress() + ok() + files(1) + "\a" + errors(1),
                    .exit_code = 3,
                    .setup = set.continuation_files(bad_second, set.volumes[2]),
                    .files = {{.path = "A.TXT", .content = small_a},
                              {.path = "BIG.DAT", .absent = true},
                              {.path = "Z.TXT", .content = small_z}},
                    .exact_tree = true});

    // The set ends while BIG.DAT's last part says that more follows.
    MemberSpec cut = big_part(big, second[0].position, second[0].size, kov::flag_volume | kov::flag_extended_position);
    // The contradiction is made here: the member keeps kov::flag_volume, but the main header has
    // flags 0, so no volume is asked for after this one.
    Bytes last_cut = changed_volume({cut}, 0);
    // The end of the second part is its position plus its size. These bytes passed their check, so
    // the file is kept with its stamp, unlike the one whose part failed.
    Bytes two_parts(big.begin(), big.begin() + second[0].position + second[0].size);
    // The second part itself succeeds and is counted. The gap is noticed after the closing bell,
    // when the set is over, and it alone makes the exit code 3.
    list.push_back({.name = "volume_set_ends_while_continued",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .output = standard_processing() + set.first_volume() + "\a" + extracting_at("BIG.DAT", set.second_at) +
                              stored_progress() + continued() + ok() + files(1) + "\a" +
                              "BIG.DAT is incomplete: its next part is missing\n" + errors(1),
                    .exit_code = 3,
                    .setup = {{.path = "SFX.E01", .content = last_cut}},
                    .files = {{.path = "A.TXT", .content = small_a},
                              {.path = "BIG.DAT", .content = two_parts, .stamp = standard_stamp}},
                    .exact_tree = true});
    // Testing finds the same: the set is incomplete, with the same error.
    auto tested = [](const std::string &name) { return testing_line(name) + stored_progress() + ok(); };
    list.push_back({.name = "volume_set_ends_while_continued_tested",
                    .archive = set.volumes[0],
                    .args = {"-t", "-y"},
                    .output = standard_processing() + tested("A.TXT") + tested("BIG.DAT") + files(2) + "\a" +
                              tested("BIG.DAT") + files(1) + "\a" + "BIG.DAT is incomplete: its next part is missing\n" +
                              errors(1),
                    .exit_code = 3,
                    .setup = {{.path = "SFX.E01", .content = last_cut}},
                    .exact_tree = true});
    // The next volume starts with another member.
    Bytes unrelated = changed_volume({stored_member("Z.TXT", small_z)}, 0);
    // Here the gap is noticed as soon as the new volume's first member turns out not to continue
    // BIG.DAT, so the message stands before the line for Z.TXT. The run then handles Z.TXT
    // normally and still ends with 3.
    list.push_back({.name = "volume_does_not_continue",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .output = standard_processing() + set.first_volume() + "\a" +
                              "BIG.DAT is incomplete: its next part is missing\n" + extracting("Z.TXT") +
                              stored_progress() + ok() + files(1) + "\a" + errors(1),
                    .exit_code = 3,
                    .setup = {{.path = "SFX.E01", .content = unrelated}},
                    .files = {{.path = "A.TXT", .content = small_a},
                              {.path = "BIG.DAT", .content = first_part_of(big, set.second_at), .stamp = standard_stamp},
                              {.path = "Z.TXT", .content = small_z}},
                    .exact_tree = true});
    // Testing puts the message in the same place, between the bell and Z.TXT, and ends with the
    // same count and exit code.
    list.push_back({.name = "volume_does_not_continue_tested",
                    .archive = set.volumes[0],
                    .args = {"-t", "-y"},
                    .output = standard_processing() + tested("A.TXT") + tested("BIG.DAT") + files(2) + "\a" +
                              "BIG.DAT is incomplete: its next part is missing\n" + tested("Z.TXT") + files(1) + "\a" +
                              errors(1),
                    .exit_code = 3,
                    .setup = {{.path = "SFX.E01", .content = unrelated}},
                    .exact_tree = true});
}

// -# starts at a later volume: a part whose first part was not extracted in this run
// is appended to the file already there, at its recorded position.
void add_later_starts(std::vector<Scenario> &list, const ThreeVolumes &set)
{
    Bytes big = big_content();
    // Stands for the result of an earlier run that stopped after volume 2: BIG.DAT with its first
    // two parts.
    SetupFile two_parts{.path = "BIG.DAT", .content = first_part_of(big, set.third_at), .stamp = standard_stamp};
    SetupFile third{.path = "SFX.E02", .content = set.volumes[2]};
    // The number in -# is that of the file name, so -#2 opens SFX.E02, the third volume. SFX.E01
    // is left out of the setup because it is not needed. The archive's own members are passed
    // over, which gives files(0) and no A.TXT.
    list.push_back({.name = "volumes_started_at_volume_2",
                    .archive = set.volumes[0],
                    .args = {"-y", "-#2"},
                    .output = standard_processing() + files(0) + "\a" + set.third_volume() + "\a",
                    .setup = {two_parts, third},
                    .files = {set.all_extracted()[1], set.all_extracted()[2]},
                    .exact_tree = true});
    // Three answers are needed: to continue, to process volume 3, and to append to the BIG.DAT
    // already present. The last question names the recorded position, which equals the length of
    // the prepared file.
    list.push_back({.name = "volumes_started_at_volume_2_append_asked",
                    .archive = set.volumes[0],
                    .args = {"-#2"},
                    .input = "y\ny\ny\n",
                    .output = standard_processing() + "Continue extraction? " + files(0) +
                              "\aOK to process next volume (3)? " + shown("BIG.DAT") + " exists, Append at position " +
                              std::to_string(set.third_at) + "? " + set.third_volume() + "\a",
                    .setup = {two_parts, third},
                    .files = {set.all_extracted()[1], set.all_extracted()[2]},
                    .exact_tree = true});

    // After the file ending in 99 comes the one ending in 00. (The closing bell rings
    // only when the last file opened ends above 00.)
    Bytes wide(800);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = uint8_t(i ^ 0x5A);
    // W.DAT's 800 bytes do not fit one volume of 600, so the member is cut, and its two parts land
    // on either side of the step from 99 to 00.
    std::vector<Bytes> wrapped = make_set({stored_member("W.DAT", wide)});
    uint32_t second_at = parts_of(wrapped.at(1)).at(0).position;
    // The starting archive is unrelated to W.DAT. It needs kov::flag_volume so that there is a
    // next volume to go to, and -#99 makes that SFX.E99 and passes over A.TXT. The text has two
    // bells and ends without one, since SFX.E00 is the last file opened.
    list.push_back({.name = "volume_name_wraps_from_99_to_00",
                    .archive = changed_volume({stored_member("A.TXT", small_a)}, kov::flag_volume),
                    .args = {"-y", "-#99"},
                    .output = standard_processing() + files(0) + "\a" + extracting("W.DAT") + stored_progress() +
                              continued() + ok() + files(1) + "\a" + extracting_at("W.DAT", second_at) +
                              stored_progress() + ok() + files(1),
                    .setup = {{.path = "SFX.E99", .content = wrapped[0]}, {.path = "SFX.E00", .content = wrapped[1]}},
                    .files = {{.path = "W.DAT", .content = wide, .stamp = standard_stamp}, {.path = "A.TXT", .absent = true}},
                    .exact_tree = true});
}

// On a diskette the question is put even under -y; -zv answers it.
void add_diskettes(std::vector<Scenario> &list, const ThreeVolumes &set)
{
    // The question carries its own bell, so it replaces both the plain \"\\a\" of a -y run and the
    // \"OK to process\" question. The number is that of the volume, one above the file's.
    auto insert = [](int volume) {
        return "\aInsert diskette with next volume (" + std::to_string(volume) + ").  Enter \"Y\" when ready: ";
    };
    // Two answers are enough, because -y still covers \"Continue extraction?\"; it is the diskette
    // questions that are read from the input.
    list.push_back({.name = "volumes_on_diskettes_asked_under_y",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .input = "y\ny\n",
                    .output = standard_processing() + set.first_volume() + insert(2) + set.second_volume() + insert(3) +
                              set.third_volume() + "\a",
                    .setup = set.continuation_files(),
                    .files = set.all_extracted(),
                    .target = Target::dos_only,
                    .on_diskette = true});
    // With -zv no input is needed, and the expected text is the same as for
    // volumes_extracted_with_y on a hard disk.
    list.push_back({.name = "volumes_on_diskettes_answered_by_zv",
                    .archive = set.volumes[0],
                    .args = {"-y", "-zv"},
                    .output = standard_processing() + set.first_volume() + "\a" + set.second_volume() + "\a" +
                              set.third_volume() + "\a",
                    .setup = set.continuation_files(),
                    .files = set.all_extracted(),
                    .target = Target::dos_only,
                    .on_diskette = true});
    // Declining a diskette.
    list.push_back({.name = "volumes_on_diskettes_declined",
                    .archive = set.volumes[0],
                    .args = {"-y"},
                    .input = "n\n",
                    .output = standard_processing() + set.first_volume() + insert(2) + errors(1),
                    .exit_code = 1,
                    .setup = set.continuation_files(),
                    .files = {{.path = "BIG.DAT", .content = first_part_of(big_content(), set.second_at)}},
                    .target = Target::dos_only,
                    .on_diskette = true});
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    // The set is split once and lent to the helpers as a const reference, so they agree on where
    // BIG.DAT is cut. A scenario that needs a different volume builds its own and leaves this one
    // unchanged.
    ThreeVolumes set;
    add_whole_set_runs(list, set);
    add_listing(list, set);
    add_interrupted_sets(list, set);
    add_failed_parts(list, set);
    add_later_starts(list, set);
    add_diskettes(list, set);
    return list;
}

// Constructing this object during static initialisation is what hands the scenarios over; nothing
// else here calls the function. It stands after small_a and small_z, which are then already
// initialised whenever the function runs.
Register registration(scenarios);

}  // namespace
