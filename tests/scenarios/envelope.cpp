// envelope.cpp -- sealed self-extractors: a valid envelope and its signature line,
// one changed byte in the stub, the archive or the envelope, and -a.
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"

using namespace e2e;
using kov::Bytes;

namespace {

const std::string verifying = "*** Verifying KOV-SECURITY envelope ... ";
constexpr char seventy_six[] = "Sealed for the end-to-end tests by the KOV Software test team; 76 characters";
static_assert(sizeof seventy_six - 1 == 76);

// What testing the two members prints.
std::string tested_members()
{
    return testing_line("SUB\\B.TXT") + stored_progress() + ok() + testing_line("A.TXT") + stored_progress() + ok() +
           "    2 file(s)\n";
}

std::string signature_line(const std::string &text) { return "*** Valid KOV-SECURITY envelope signature: \n*** " + text + "\n"; }

std::vector<Scenario> make()
{
    Bytes archive = two_member_archive();
    std::vector<Scenario> list;
    list.push_back({.name = "sealed_envelope_verifies",
                    .archive = archive,
                    .args = {"-t"},
                    .output = standard_processing() + verifying + "Valid envelope!\n" + tested_members() +
                              signature_line("KOV test team"),
                    .exact_tree = true,
                    .seal_text = "KOV test team"});
    // All 76 characters fill the block's text: no NUL inside it.
    list.push_back({.name = "sealed_envelope_text_of_76_characters",
                    .archive = archive,
                    .args = {"-t"},
                    .output = standard_processing() + verifying + "Valid envelope!\n" + tested_members() +
                              signature_line(seventy_six),
                    .exact_tree = true,
                    .seal_text = seventy_six});
    // The file reaches the digest in runs of the stream's buffer (-&b sets its size):
    // single bytes, runs shorter than sixteen, and runs of sixteen whole bytes and of
    // the remainders 1, 3 and 15 beside them.
    for (int size : {1, 15, 16, 17, 31, 4099})
        list.push_back({.name = "sealed_envelope_verifies_in_runs_of_" + std::to_string(size),
                        .archive = archive,
                        .args = {"-t", "-&b" + std::to_string(size)},
                        .output = standard_processing() + verifying + "Valid envelope!\n" + tested_members() +
                                  signature_line("KOV test team"),
                        .exact_tree = true,
                        .seal_text = "KOV test team"});

    // One changed byte anywhere before or in the envelope: a 5-second pause, then the end.
    // Byte 10 of the stub is padding of the ELF identification and the low byte of
    // the MZ header's minimum allocation: neither loader minds it.
    const struct {
        const char *name;
        ChangedByte change;
    } damages[] = {
        {"sealed_stub_changed", {SealedPart::stub, 10}},
        {"sealed_padding_before_archive_changed", {SealedPart::archive, -1}},
        {"sealed_member_data_changed", {SealedPart::archive, int64_t(archive.size()) - 5}},
        {"sealed_signature_changed", {SealedPart::envelope, 9}},
        {"sealed_envelope_check_changed", {SealedPart::envelope, 117, 0x80}},
    };
    for (const auto &d : damages)
        list.push_back({.name = d.name,
                        .archive = archive,
                        .args = {"-t"},
                        .output = standard_processing() + verifying + "\n\n*** Damaged KOV-SECURED archive!\n",
                        .exit_code = 2,
                        .exact_tree = true,
                        .seal_text = "KOV test team",
                        .changed_byte = d.change});
    // -a: no check and none of its messages, though the file has changed.
    list.push_back({.name = "sealed_check_skipped",
                    .archive = archive,
                    .args = {"-t", "-a"},
                    .output = standard_processing() + tested_members(),
                    .exact_tree = true,
                    .seal_text = "KOV test team",
                    .changed_byte = ChangedByte{SealedPart::archive, -1}});
    return list;
}

const Register registered(make);

}  // namespace
