// dos_program_run.cpp -- starting another program with the load-and-execute service
// (4B00h). No command interpreter is involved, so characters such as < > | & in an
// argument reach the program as they are, never as a redirection or a second command.
//
// The start-up has already shrunk the program's memory block to its 64 KB data
// segment (dos_start.cpp), and the far heap takes only the blocks it uses, so the
// rest of memory is free for the child.
#include "dos/dos16/dos_backend.h"
#include "dos/dos16/dos_call.h"
#include "dos/dos16/dos_program_run.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "dos/text.h"

namespace {

constexpr uint16_t psp_environment = 0x2C, psp_first_fcb = 0x5C, psp_second_fcb = 0x6C;
constexpr uint16_t environment_limit = 0x8000;  // DOS keeps environments below 32 KB

// The 4B00h parameter block.
struct [[gnu::packed]] ExecParameters {
    uint16_t environment_segment;
    uint16_t tail_offset, tail_segment;
    uint16_t first_fcb_offset, first_fcb_segment;
    uint16_t second_fcb_offset, second_fcb_segment;
};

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

bool run_program(const char *program, const char *const *arguments)
{
    char tail[command_tail_size];
    if (!build_command_tail(arguments, tail))
        return false;
    FarPtr psp{0, dos_psp_segment};
    FarPtr block = build_environment_block(FarPtr{0, far_get16(psp, psp_environment / 2)}, program);
    if (far_is_null(block))
        return false;
    ExecParameters parameters{block.segment,
                              (uint16_t)(uintptr_t)tail, dos_data_segment,
                              psp_first_fcb, dos_psp_segment,
                              psp_second_fcb, dos_psp_segment};
    stream_flush_all();
    bool started = dos_execute(program, &parameters);
    far_release(block);
    return started;
}
