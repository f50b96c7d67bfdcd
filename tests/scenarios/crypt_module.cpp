// crypt_module.cpp -- archives of encryption version 2, decrypted by the external
// module KOVCRYPT.COM (the one this build assembles) beside the self-extractor or
// named by -o: stored and compressed members, a wrong password, modules that are not
// the standard one, have no entry, never come back or are missing, and the version
// check at the start of the archive.
#include "compressor.h"
#include "expected_text.h"
#include "fixtures.h"
#include "host_run.h"
#include "member_encryption.h"
#include "scenario.h"

using namespace e2e;
using kov::Bytes;
using kov::MemberSpec;
using kov::to_bytes;

namespace {

const std::string password = "Sesame";
const Bytes letter = to_bytes("Dear reader, the vault opens at noon.\n");

Bytes standard_module()
{
    std::string image = read_text_file(KOVCRYPT_COM);
    return Bytes(image.begin(), image.end());
}

// A module of our own making: the marker, the entry offset right after it, code.
Bytes module_with_code(const Bytes &code)
{
    Bytes image = to_bytes("Signature to search");
    image.push_back(0);
    uint16_t entry = uint16_t(256 + image.size() + 2);
    image.push_back(uint8_t(entry));
    image.push_back(uint8_t(entry >> 8));
    image.insert(image.end(), code.begin(), code.end());
    return image;
}

// The member encrypted by the standard module with its stamp and modifier.
MemberSpec encrypted(MemberSpec member, uint8_t modifier)
{
    kov::ModuleCipher cipher(KOVCRYPT_COM);
    if (!member.file_crc)
        member.file_crc = kov::crc32_of(member.data);
    member.flags |= kov::flag_garbled;
    member.password_modifier = modifier;
    cipher.start(password, member.stamp, modifier);
    cipher.encrypt(member.data.data(), member.data.size());
    return member;
}

Bytes prose(size_t size)
{
    static const char *words[] = {"vault ", "key ", "stream ", "the ", "of ", "byte ", "\n"};
    Bytes out;
    for (size_t i = 0; out.size() < size; ++i) {
        const char *w = words[(i * 5 + i / 7) % 7];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(size);
    return out;
}

kov::MainHeaderSpec version(uint16_t encryption_version)
{
    kov::MainHeaderSpec main;
    main.host_data = encryption_version;
    return main;
}

SetupFile module_file(const std::string &path, Bytes image) { return {.path = path, .content = std::move(image)}; }

std::string loading(const std::string &path) { return "Loading " + path + "\n"; }
const std::string not_standard = "\nWarning! Not a standard KOV garble module.\n\n";

void add_decryption(std::vector<Scenario> &list)
{
    Bytes notes = prose(4000);
    Bytes archive = archive_of({encrypted(kov::stored_member("LETTER.TXT", letter), 0x11),
                                encrypted(kov::compressed_member("NOTES.TXT", notes, 1, true), 0xC3)},
                               version(2));
    std::string members = extracting("LETTER.TXT") + stored_progress() + ok() + extracting("NOTES.TXT") +
                          stored_progress() + ok() + "    2 file(s)\n";
    std::vector<ExpectedFile> files = {{.path = "LETTER.TXT", .content = letter}, {.path = "NOTES.TXT", .content = notes}};
    // Loaded once, at the start of the archive, and called for every member.
    list.push_back({.name = "module_decrypts_stored_and_compressed",
                    .archive = archive,
                    .args = {"-y", "-g" + password},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + members,
                    .setup = {module_file("KOVCRYPT.COM", standard_module())},
                    .files = files,
                    .exact_tree = true});
    list.push_back({.name = "module_named_by_o_beside_the_program",
                    .archive = archive,
                    .args = {"-y", "-oMY.COM", "-g" + password},
                    .output = standard_processing() + loading("@DIR@MY.COM") + members,
                    .setup = {module_file("MY.COM", standard_module())},
                    .files = files});
    list.push_back({.name = "module_named_by_o_with_a_path",
                    .archive = archive,
                    .args = {"-y", "-oCRYPT\\MY.COM", "-g" + password},
                    .output = standard_processing() + loading("CRYPT\\MY.COM") + members,
                    .setup = {module_file("CRYPT/MY.COM", standard_module())},
                    .files = files});
    // Any change to the standard image is reported, and the module is used all the
    // same (here the jump before the marker, which nothing runs).
    Bytes changed = standard_module();
    changed[1] ^= 1;
    list.push_back({.name = "module_not_the_standard_one",
                    .archive = archive,
                    .args = {"-y", "-g" + password},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + not_standard + members,
                    .setup = {module_file("KOVCRYPT.COM", changed)},
                    .files = files});

    // A wrong password: the stored member fails its CRC, the compressed one its
    // first table (after the pause).
    list.push_back({.name = "module_with_a_wrong_password",
                    .archive = archive,
                    .args = {"-t", "-gSesamE"},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + testing_line("LETTER.TXT") +
                              stored_progress() + "CRC error!\n" + testing_line("NOTES.TXT") + progress_start() +
                              "Bad file data or bad password, " + progress_percent(100) +
                              "CRC error!\n    2 file(s)\n\nFound     2 error(s)!\n",
                    .exit_code = 3,
                    .setup = {module_file("KOVCRYPT.COM", standard_module())}});
}

void add_refusals(std::vector<Scenario> &list)
{
    Bytes archive = archive_of({encrypted(kov::stored_member("LETTER.TXT", letter), 0x11)}, version(2));
    list.push_back({.name = "module_without_an_entry",
                    .archive = archive,
                    .args = {"-y", "-g" + password},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + not_standard +
                              "\nEntry point not found\n",
                    .exit_code = 2,
                    .setup = {module_file("KOVCRYPT.COM", to_bytes("Signature to seek, then a far return: \xCB"))},
                    .exact_tree = true});
    list.push_back({.name = "module_missing",
                    .archive = archive,
                    .args = {"-y", "-g" + password},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + "\nCan't open @DIR@KOVCRYPT.COM\n",
                    .exit_code = 6,
                    .exact_tree = true});
    // The emulator stops a module that never jumps back (a jump to itself).
    list.push_back({.name = "module_that_never_returns",
                    .archive = archive,
                    .args = {"-y", "-g" + password},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + not_standard + "\nGCRYPT error\n",
                    .exit_code = 2,
                    .setup = {module_file("KOVCRYPT.COM", module_with_code({0xEB, 0xFE}))},
                    .target = Target::host_only,
                    .exact_tree = true});
    // On DOS too: a timer guard ends the call once the module has run on for ten
    // seconds in its own code.
    list.push_back({.name = "module_that_never_returns_on_dos",
                    .archive = archive,
                    .args = {"-y", "-g" + password},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + not_standard + "\nGCRYPT error\n",
                    .exit_code = 2,
                    .setup = {module_file("KOVCRYPT.COM", module_with_code({0xEB, 0xFE}))},
                    .target = Target::dos_only,
                    .exact_tree = true});
    // A module that ends the program (every terminate call of DOS) ends the call
    // instead, as a failed one: on the host no module may call an interrupt at all.
    const struct {
        const char *name;
        Bytes code;
    } terminating[] = {
        {"module_that_calls_dos_exit", {0xB8, 0x00, 0x4C, 0xCD, 0x21}},                     // mov ax,4C00h; int 21h
        {"module_that_calls_dos_terminate", {0xB4, 0x00, 0xCD, 0x21}},                      // mov ah,0; int 21h
        {"module_that_stays_resident", {0xB8, 0x00, 0x31, 0xBA, 0x10, 0x00, 0xCD, 0x21}},   // mov ax,3100h; mov dx,10h; int 21h
        {"module_that_calls_int_20h", {0xCD, 0x20}},                                        // int 20h
        {"module_that_calls_int_27h", {0xBA, 0x00, 0x01, 0xCD, 0x27}},                      // mov dx,100h; int 27h
    };
    for (const auto &t : terminating)
        list.push_back({.name = t.name,
                        .archive = archive,
                        .args = {"-y", "-g" + password},
                        .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + not_standard +
                                  "\nGCRYPT error\n",
                        .exit_code = 2,
                        .setup = {module_file("KOVCRYPT.COM", module_with_code(t.code))},
                        .exact_tree = true});
    // The module answers version 2; an archive of version 3 is refused, one of
    // version 0 takes whatever the module is.
    list.push_back({.name = "module_of_another_encryption_version",
                    .archive = archive_of({encrypted(kov::stored_member("LETTER.TXT", letter), 0x11)}, version(3)),
                    .args = {"-y", "-g" + password},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + "\nWrong encryption version\n",
                    .exit_code = 2,
                    .setup = {module_file("KOVCRYPT.COM", standard_module())},
                    .exact_tree = true});
    list.push_back({.name = "module_for_encryption_version_0",
                    .archive = archive_of({encrypted(kov::stored_member("LETTER.TXT", letter), 0x11)}, version(0)),
                    .args = {"-y", "-g" + password},
                    .output = standard_processing() + loading("@DIR@KOVCRYPT.COM") + extracting("LETTER.TXT") +
                              stored_progress() + ok() + "    1 file(s)\n",
                    .setup = {module_file("KOVCRYPT.COM", standard_module())},
                    .files = {{.path = "LETTER.TXT", .content = letter}}});
    // The built-in garble never looks for a module, whatever -o names.
    MemberSpec garbled = kov::stored_member("LETTER.TXT", letter);
    garbled.flags = kov::flag_garbled;
    garbled.file_crc = kov::crc32_of(letter);
    kov::garble(garbled.data, password, 0);
    list.push_back({.name = "builtin_garble_ignores_the_module",
                    .archive = archive_of({garbled}, version(1)),
                    .args = {"-y", "-oNOWHERE\\NONE.COM", "-g" + password},
                    .output = standard_processing() + extracting("LETTER.TXT") + stored_progress() + ok() +
                              "    1 file(s)\n",
                    .files = {{.path = "LETTER.TXT", .content = letter}}});
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    add_decryption(list);
    add_refusals(list);
    return list;
}

Register registration(scenarios);

}  // namespace
