// compressed_output.h -- a member's compressed stream handed on as its segments are
// coded: their bits joined without alignment, whole bytes passed to a sink at once,
// zero bytes at the end held back while they might turn out to be the stream's last
// (which the decoder supplies itself).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "lz_tokens.h"

namespace kov {

class CompressedOutput {
public:
    using Sink = std::function<void(const uint8_t *data, size_t size)>;

    // trim_trailing_zeros: as CompressOptions says; a garbled member keeps them.
    CompressedOutput(bool trim_trailing_zeros, Sink sink);
    void append(const lz::BitString &segment);
    // Pads the last byte and passes the rest on; the stream is then complete.
    void finish();
    // Bytes the finished stream will hold at least (all of them after finish).
    uint64_t size_at_least() const { return passed_ + (trim_ ? 0 : held_zeros_); }

private:
    void pass(const std::vector<uint8_t> &bytes);
    void release_zeros();

    bool trim_;
    Sink sink_;
    lz::BitWriter bits_;
    uint64_t passed_ = 0;
    uint64_t held_zeros_ = 0;
};

}  // namespace kov
