// member_input_memory.cpp -- the member input of the host builds: a stream, or bytes
// in memory (tests, fuzzing).
#include "decode/member_input.h"

#include "dos/text.h"

MemberInput member_input;

namespace {

// Bytes the memory source still holds, at most count.
uint16_t memory_held(int32_t count)
{
    int32_t held = (int32_t)(member_input.memory_end - member_input.memory);
    return (uint16_t)(held < count ? held : count);
}

}  // namespace

bool input_is_direct()
{
    return member_input.decrypt == nullptr && member_input.memory == nullptr &&
           (member_input.stream->flags & stream_translate) == 0;
}

uint8_t take_input_byte()
{
    MemberInput &in = member_input;
    if (in.memory == nullptr)
        return (uint8_t)stream_get(in.stream);
    return in.memory < in.memory_end ? *in.memory++ : 0xFFu;
}

uint16_t take_input_bytes(uint8_t *to, uint16_t count)
{
    MemberInput &in = member_input;
    if (in.memory == nullptr)
        return stream_read(in.stream, to, count);
    uint16_t got = memory_held(count);
    memcpy(to, in.memory, got);
    in.memory += got;
    return got;
}

void pass_input_bytes(int32_t count)
{
    MemberInput &in = member_input;
    if (in.memory == nullptr) {
        stream_seek(in.stream, count, seek_from_current);
        return;
    }
    while (count > 0 && in.memory != in.memory_end) {
        uint16_t step = memory_held(count);
        in.memory += step;
        count -= step;
    }
}
