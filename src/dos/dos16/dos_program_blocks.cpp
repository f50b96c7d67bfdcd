// dos_program_blocks.cpp -- what the load-and-execute service is given besides the
// program's name: the command tail and the child's environment block.
#include "dos/dos16/dos_run_program.h"
#include "dos/heap.h"
#include "dos/text.h"

namespace {

constexpr uint16_t environment_limit = 0x8000;  // DOS keeps environments below 32 KB

// Bytes of the environment strings, each with its zero, without the final zero.
uint16_t environment_strings_bytes(FarPtr environment)
{
    if (far_is_null(environment))
        return 0;
    uint16_t at = 0;
    while (at < environment_limit && far_get8(environment, at) != 0) {
        while (at < environment_limit && far_get8(environment, at) != 0)
            ++at;
        ++at;
    }
    return at;
}

}  // namespace

bool build_command_tail(const char *const *arguments, char *tail)
{
    uint16_t count = 0;
    for (; *arguments != nullptr; ++arguments) {
        uint16_t length = (uint16_t)strlen(*arguments);
        if (count + 1u + length > command_tail_room)
            return false;
        tail[1 + count++] = ' ';
        memcpy(tail + 1 + count, *arguments, length);
        count = (uint16_t)(count + length);
    }
    tail[0] = (char)count;
    tail[1 + count] = '\r';
    return true;
}

FarPtr build_environment_block(FarPtr environment, const char *program)
{
    uint16_t strings = environment_strings_bytes(environment);
    uint16_t name = (uint16_t)(strlen(program) + 1u);
    uint32_t size = (uint32_t)strings + 1u + 2u + name;
    if (size >= environment_block_limit)
        return far_null();
    FarPtr block = far_alloc(size);
    if (far_is_null(block))
        return far_null();
    for (uint16_t i = 0; i < strings; ++i)
        far_put8(block, i, far_get8(environment, i));
    far_put8(block, strings, 0);
    far_put8(block, (uint16_t)(strings + 1u), 1);
    far_put8(block, (uint16_t)(strings + 2u), 0);
    far_copy_in(far_offset(block, strings + 3u), program, name);
    return block;
}

