// compressor.h -- the encoder of methods 1, 2 and 3: one format, three efforts.
//
//   1  best ratio: every match length considered, a near-optimal parse costed with
//      the block's own codes, blocks split where that pays
//   2  lazy matching over hash chains
//   3  fast greedy matching
// The output is a deterministic function of the data and the method.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive_writer.h"

namespace kov {

struct CompressOptions {
    int method = 1;                     // 1, 2 or 3
    bool trim_trailing_zeros = true;    // the decoder supplies zeros past the data itself
    uint32_t block_symbols = 0;         // symbols per block, at most 65536; 0: the method's choice
};

// The compressed stream of data (empty for empty data).
Bytes compress_data(const uint8_t *data, size_t size, const CompressOptions &options);
Bytes compress_data(const Bytes &data, int method);

// A member of content with the given method (0-3). Compressed data that is not
// smaller than the content is stored instead (method 0). For a member that will be
// garbled, keep_trailing_zeros must be set: zero fill decrypts to other bytes.
MemberSpec compressed_member(const std::string &name, const Bytes &content, uint8_t method,
                             bool keep_trailing_zeros = false);

}  // namespace kov
