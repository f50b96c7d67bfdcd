// wide_bits.cpp -- the wide bit reader's input blocks.
#include "decode/wide_bits.h"

#include "archive/current_header.h"

namespace {

// The block being read, behind the bytes kept from the previous one; room for the
// zero tail, and for an 8-byte load at any byte before the block's end.
alignas(64) uint8_t input[wide_input_block + wide_zero_tail + 64];

}  // namespace

void WideBits::start(uint16_t first_two, int32_t member_bytes)
{
    buffer = (uint64_t)first_two << 48;
    count = 16;
    next = end = input;
    base = 2;
    member_left = member_bytes;
    delivered = 0;
}

void WideBits::load_input()
{
    size_t keep = (size_t)(end - next);
    memmove(input, next, keep);
    base += (uint64_t)(next - input);
    next = input;
    uint8_t *to = input + keep;
    if (member_left > 0) {
        uint16_t want = member_left < (int32_t)wide_input_block ? (uint16_t)member_left : wide_input_block;
        uint16_t got = stream_read(archive_file, to, want);
        delivered += got;
        memset(to + got, 0xFF, want - got);  // past the end of the file, as stream_get's -1
        member_left -= want;
        end = to + want;
        if (member_left == 0) {
            memset(to + want, 0, wide_zero_tail);  // what the portable reader supplies next
            end += wide_zero_tail;
        }
    } else {
        memset(to, 0, wide_input_block);
        end = to + wide_input_block;
    }
}

void WideBits::refill_slowly()
{
    while (count < 56) {
        if (next == end)
            load_input();
        buffer |= (uint64_t)*next++ << (56 - count);
        count += 8;
    }
}

uint64_t WideBits::consumed() const { return (base + (uint64_t)(next - input)) * 8 - count; }
