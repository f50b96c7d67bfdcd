// member_input_stream.cpp -- the member input of the DOS build: bytes from a stream
// only, which spares the 16-bit programs the memory source.
#include "decode/member_input.h"

MemberInput member_input;

bool input_is_direct()
{
    return member_input.decrypt == nullptr && (member_input.stream->flags & stream_translate) == 0;
}

uint8_t take_input_byte() { return (uint8_t)stream_get(member_input.stream); }

uint16_t take_input_bytes(uint8_t *to, uint16_t count) { return stream_read(member_input.stream, to, count); }

void pass_input_bytes(int32_t count) { stream_seek(member_input.stream, count, seek_from_current); }
