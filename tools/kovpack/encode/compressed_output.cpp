// compressed_output.cpp -- the same bytes as joining every segment first.
#include "compressed_output.h"

#include <vector>

namespace kov {

CompressedOutput::CompressedOutput(bool trim_trailing_zeros, Sink sink)
    : trim_(trim_trailing_zeros), sink_(std::move(sink))
{
}

void CompressedOutput::append(const lz::BitString &segment)
{
    bits_.append(segment);
    pass(bits_.take_whole_bytes());
}

void CompressedOutput::finish()
{
    pass(bits_.finish());
    if (!trim_)
        release_zeros();
    held_zeros_ = 0;
}

void CompressedOutput::release_zeros()
{
    static const uint8_t zeros[4096] = {};
    while (held_zeros_ > 0) {
        size_t piece = held_zeros_ < sizeof zeros ? size_t(held_zeros_) : sizeof zeros;
        sink_(zeros, piece);
        held_zeros_ -= piece;
        passed_ += piece;
    }
}

void CompressedOutput::pass(const std::vector<uint8_t> &bytes)
{
    size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == 0)
        --end;
    if (end == 0) {
        held_zeros_ += bytes.size();
        return;
    }
    // A byte that is not zero: the zeros held before it belong to the stream.
    release_zeros();
    sink_(bytes.data(), end);
    passed_ += end;
    held_zeros_ = bytes.size() - end;
}

}  // namespace kov
