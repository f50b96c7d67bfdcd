// wide_bits.cpp -- the wide bit reader's input blocks.
#include "decode/wide_bits.h"

namespace {

// The block being read, behind the bytes kept from the previous one; room for the
// zero tail, and for an 8-byte load at any byte before the block's end.
alignas(64) uint8_t input[wide_input_block + wide_zero_tail + 64];

}  // namespace

void WideBits::start(uint16_t first_two)
{
    buffer = (uint64_t)first_two << 48;
    count = 16;
    next = end = input;
    base = 2;
    count_at_start = member_input.left;
    member_left = count_at_start;
    delivered = 0;
    stream_at_start = member_input.memory == nullptr ? stream_tell(member_input.stream) : 0;
}

int32_t WideBits::count_left() const
{
    if (count_at_start <= 0)
        return count_at_start;
    uint64_t fetched = (consumed() + 16 + 7) / 8 - 2;
    return fetched >= (uint64_t)count_at_start ? 0 : count_at_start - (int32_t)fetched;
}

void WideBits::finish()
{
    member_input.left = count_left();
    uint32_t used = count_at_start > 0 ? (uint32_t)(count_at_start - member_input.left) : 0;
    if (used >= delivered)
        return;
    if (member_input.memory == nullptr)
        stream_seek(member_input.stream, stream_at_start + (int32_t)used, seek_from_start);
    else
        member_input.memory -= delivered - used;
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
        uint16_t got = take_input_bytes(to, want);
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
