// dos_run_program.cpp -- starting another program with the load-and-execute service
// (4B00h). No command interpreter is involved, so characters such as < > | & in an
// argument reach the program as they are, never as a redirection or a second command.
//
// The start-up has already shrunk the program's memory block to its 64 KB data
// segment (dos_start.cpp), and the far heap takes only the blocks it uses, so the
// rest of memory is free for the child.
#include "dos/dos16/dos_backend.h"
#include "dos/dos16/dos_call.h"
#include "dos/dos16/dos_run_program.h"
#include "dos/heap.h"
#include "dos/stream.h"

namespace {

constexpr uint16_t psp_environment = 0x2C, psp_first_fcb = 0x5C, psp_second_fcb = 0x6C;

// The 4B00h parameter block.
struct [[gnu::packed]] ExecParameters {
    uint16_t environment_segment;
    uint16_t tail_offset, tail_segment;
    uint16_t first_fcb_offset, first_fcb_segment;
    uint16_t second_fcb_offset, second_fcb_segment;
};

}  // namespace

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
