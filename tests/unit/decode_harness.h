// decode_harness.h -- runs the core's decode_member on one member in-process: the
// member's bytes in memory (or in a file behind a few leading bytes), the run state
// set up as the extraction code sets it, and everything the decoding shows captured.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive_writer.h"

namespace harness {

using kov::Bytes;

struct DecodeRun {
    Bytes output;               // the bytes written to the output file
    uint32_t crc = 0;           // the complement of the running CRC-32
    int32_t compressed_left;    // the input's count afterwards
    int32_t end_position;       // the input's position afterwards, from the data start
    std::string printed;        // standard output during the decoding
    bool ok(const Bytes &expected) const;
};

struct DecodeSetup {
    uint8_t method = 1;
    int32_t original_size = 0;
    std::string password;       // non-empty: a garbled member (built-in scheme)
    uint8_t modifier = 0;
    bool from_file = false;     // the bytes from a file (as the programs read them), not memory
    uint16_t lead = 37;         // bytes before the member's data in the file
    int32_t missing = 0;        // the header claims this many bytes more than there are
    // The loop to run instead of the build's own (decode_lz_portable, ...).
    bool (*symbol_loop)() = nullptr;
};

// Decodes data (the member's stored bytes) followed by trailing garbage.
DecodeRun decode_bytes(const Bytes &data, const DecodeSetup &setup);
// Decodes a member made by kov::compressed_member (or stored_member).
DecodeRun decode_spec(const kov::MemberSpec &member, const DecodeSetup &setup = {});

// Bytes from a text of 0s and 1s, most significant bit first; blanks are ignored
// and the last byte is padded with zeros.
Bytes bit_string(const std::string &bits);
// n bits of value, most significant first, as a text for bit_string.
std::string bits_of(uint32_t value, unsigned n);

// Points member_input at bytes in memory, its count header.compressed_size,
// decrypted when header.garbled is set, as the full program points it at a member.
void input_from_memory(const Bytes &bytes);
// Starts the decoder's tables and bit reader on member_input with the full
// program's sink, as its decode_member does.
void begin_decoding();

// Standard output of the core, captured while an object lives.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    std::string text();

private:
    int saved_;
    std::string path_;
    bool done_ = false;
};

// A file in the test's scratch folder.
std::string scratch_path(const std::string &name);
// Opens bytes as the archive stream (a file in the scratch folder).
void open_archive(const Bytes &file, const std::string &name);

}  // namespace harness
