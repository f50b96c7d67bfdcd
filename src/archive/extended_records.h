// extended_records.h -- the tagged records that the Linux self-extractors and kovpack
// keep in a header's extended headers: a member's Unix mode and link target, and the
// command an installer runs after extracting. The DOS programs never look inside.
//
// An extended header of ours holds the signature "KX" and then records, each a tag
// byte, a 16-bit little-endian payload length and the payload; the records fill the
// header exactly, and its check value is the CRC-32 of its data. Tags this reader
// does not know are skipped by their length. An extended header that does not
// begin with the signature belongs to another writer and is passed over unread.
#pragma once
#include <stdint.h>

constexpr uint8_t extended_signature[2] = {'K', 'X'};
// The largest extended header of ours; larger ones are another writer's.
constexpr uint16_t max_extended_header_size = 2048;

enum ExtendedTag : uint8_t {
    tag_unix_mode = 0x01,    // 2 bytes: the permission bits (07777)
    tag_link_target = 0x02,  // 1 to 511 bytes, no zero: a symbolic link's target
    tag_run_command = 0x03,  // main header: 1 to 32 words, each ending in a zero
};

constexpr uint16_t unix_mode_bits = 07777;
constexpr uint16_t link_target_size = 512;  // a target of at most 511 bytes, terminated
constexpr uint16_t run_command_size = 1024;  // the words with their zeros
constexpr uint8_t max_run_words = 32;

// What the extended headers of one header record hold (later records replace
// earlier ones of the same tag).
struct ExtendedRecords {
    bool has_mode;
    uint16_t mode;
    bool is_link;
    char link_target[link_target_size];
    uint8_t run_word_count;                 // 0: no command
    char run_words[run_command_size];  // run_word_count words, each terminated
};

enum class ExtendedParse : uint8_t {
    foreign,    // not ours: no signature (nothing taken)
    taken,      // records taken into the result
    malformed,  // ours, but a record overruns the header or breaks its bounds
};

// Parses the data of one extended header (its check value already checked) into
// records, which keeps what earlier headers of the same record gave it.
ExtendedParse parse_extended_header(const uint8_t *data, uint16_t size, ExtendedRecords &records);
void clear_extended_records(ExtendedRecords &records);

// The records of the header read last (the Linux self-extractors' readers fill it).
extern ExtendedRecords current_records;

// How a reader's backend dealt with one extended header.
enum class ExtendedHeaderRead : uint8_t {
    passed,   // left unread: the caller moves past it
    taken,    // read, and its records (if any are ours) kept
    damaged,  // ours, but its check value or its records are wrong
};

// A link at relative_path (below the extraction root, '\' or '/' separated) with
// this target stays inside the root, read as text: relative, its ".." components
// all at the start and no more of them than folders above the link, no "." or
// empty component, no backslash or control character. Components after the ".."
// ones only descend, so a chain of such links cannot leave the root either.
bool link_stays_inside(const char *relative_path, const char *target);
