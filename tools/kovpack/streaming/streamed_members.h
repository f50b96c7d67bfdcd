// streamed_members.h -- members written into an output file as their inputs are
// read: each header goes out first and is patched when the data's sizes and CRC-32
// are known; compressed data flows out segment by segment, so memory holds a bounded
// number of segments whatever the inputs' sizes. The bytes are those the in-memory
// encoder (compressed_member, then the garble) gives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive_output.h"
#include "archive_writer.h"
#include "input_segments.h"
#include "member_data_writer.h"
#include "member_encryption.h"

namespace kov {

// A member to store: its header fields (name, type, stamp, attributes, flags) and
// the file its content comes from (none for a directory).
struct StreamedEntry {
    MemberSpec fields;
    std::string source;
};

struct StreamSettings {
    uint8_t method = 1;           // 0 stores
    unsigned threads = 0;         // 0: one per processor
    size_t bytes_in_flight = size_t(64) << 20;  // input read ahead of the writing, at most
};

// Called with the content bytes handled so far (per segment).
using StreamProgress = std::function<void(uint64_t done)>;

// The largest content a member can have: its sizes are 32-bit fields.
constexpr uint64_t max_member_size = 0xFFFFFFFFu;
// Why a file of size bytes cannot be a member (naming source), or an empty text.
std::string member_size_problem(const std::string &source, uint64_t size);
// The same as std::runtime_error, thrown.
void refuse_unstorable(const std::string &source, uint64_t size);

// The header record of a member as its fields stand.
Bytes member_record(const MemberSpec &member);

// Writes the member records and their data at the end of out. encryption: null for
// members that are not garbled. Throws std::runtime_error with a message naming the
// file at fault.
void write_members(ArchiveOutput &out, const std::vector<StreamedEntry> &entries, const StreamSettings &settings,
                   MemberEncryption *encryption, const StreamProgress &progress);

// Copies [offset, offset + length) of input into writer; returns its CRC-32. Progress
// gets base plus the bytes copied.
uint32_t copy_stored(InputSegments &input, uint64_t offset, uint64_t length, MemberDataWriter &writer,
                     const StreamProgress &progress, uint64_t base);

}  // namespace kov
