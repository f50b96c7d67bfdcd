// compressor.h -- the encoder of methods 1, 2 and 3: one format, three efforts.
//
//   1  best ratio: every match length considered, a near-optimal parse costed with
//      the block's own codes, blocks split where that pays
//   2  lazy matching over hash chains, the choices priced in bits, blocks split
//      where that pays
//   3  fast greedy matching
// The data is coded in segments of a fixed size, each on its own (its matches may
// reach back into the segment before it): segments can be compressed in any order,
// on any thread, and the stream stays the same. The output is a deterministic
// function of the data and the options.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "lz_tokens.h"
#include "optimal_parser.h"

namespace kov {

struct CompressOptions {
    int method = 1;                     // 1, 2 or 3
    bool trim_trailing_zeros = true;    // the decoder supplies zeros past the data itself
    uint32_t block_symbols = 0;         // symbols per block, at most 65536; 0: the method's choice
};

constexpr size_t segment_bytes = size_t(1) << 20;

// Segments of data of size bytes (0 for empty data).
size_t segment_count(size_t size);
// The bits of window[history, history + length), its matches reaching back into the
// history before it (no farther than the format's window). A segment coded from a
// copy of itself and its history gives the bits it gives in place.
lz::BitString compress_window(const uint8_t *window, size_t history, size_t length, const CompressOptions &options);
// A run's bits with the checkpoints of its parse (method 1 only), from which the bits
// of a shorter run from the same start are coded again in less time.
struct ResumableBits {
    lz::BitString bits;
    std::vector<lz::OptimalCheckpoint> checkpoints;
    std::vector<lz::BlockEnd> block_ends;  // of the parse, by position in the run
};
// compress_window's bits, with the checkpoints.
ResumableBits compress_resumable(const uint8_t *window, size_t history, size_t length,
                                 const CompressOptions &options);
// The bits compress_window(window, history, length, options) gives, where whole holds
// the bits of a run from the same start (the same history) at least length bytes long.
lz::BitString compress_prefix(const ResumableBits &whole, const uint8_t *window, size_t history, size_t length,
                              const CompressOptions &options);
// The bits of segment index of data.
lz::BitString compress_segment(const uint8_t *data, size_t size, size_t index, const CompressOptions &options);
// The compressed stream made of the segments' bits, in order.
Bytes join_segments(std::vector<lz::BitString> segments, const CompressOptions &options);

// The compressed stream of data (empty for empty data).
Bytes compress_data(const uint8_t *data, size_t size, const CompressOptions &options);
Bytes compress_data(const Bytes &data, int method);

// The options under which compressed_member codes content.
CompressOptions member_options(uint8_t method, bool keep_trailing_zeros);
// member, whose data is its content, takes packed (the content's compressed stream)
// in its place when that is smaller; else it stays stored (method 0).
void take_packed(MemberSpec &member, uint8_t method, Bytes packed);

// A member of content with the given method (0-3). Compressed data that is not
// smaller than the content is stored instead (method 0). For a member that will be
// garbled, keep_trailing_zeros must be set: zero fill decrypts to other bytes.
MemberSpec compressed_member(const std::string &name, const Bytes &content, uint8_t method,
                             bool keep_trailing_zeros = false);

}  // namespace kov
