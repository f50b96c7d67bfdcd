// seal.h -- sealing an output file with a security envelope.
//
// Sealing is the last step: the file is complete (a stub and its archive, a plain
// archive, or one volume), and each file is sealed on its own. The main header gets
// the secured flag and the envelope's position, a 120-byte block is appended, and
// its signature is the one the transform turns into the digests of the file and the
// text. The envelope reveals accidental or naive change only: anyone holding this
// tool can seal.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "archive_output.h"
#include "archive_writer.h"
#include "crypt/envelope.h"
#include "crypt/envelope_digest.h"

namespace kov {

constexpr size_t seal_text_limit = envelope_text_size;

using SignatureWords = std::array<uint32_t, 8>;

// Why text cannot be sealed, or an empty text when it can.
std::string seal_text_problem(const std::string &text);

// Seals file in place. archive_start is the position of its main header: the size
// of the stub before it, 0 for a plain archive. Returns the envelope's position;
// throws std::runtime_error when the text does not fit, the main header is not there
// or the file is sealed already.
uint32_t seal_file(Bytes &file, size_t archive_start, const std::string &text);
// The same for a file as written, read back from it: nothing of it is held.
uint32_t seal_output(ArchiveOutput &file, uint64_t archive_start, const std::string &text);

// The digest of a text as the envelope takes it (up to its first NUL, at most 76 bytes).
EnvelopeDigest text_digest(const std::string &text);
// The signature block that signature_transform under key turns into target.
SignatureWords signature_for(const SignatureWords &target, const EnvelopeDigest &key);

}  // namespace kov
