// dos_diagnostics.cpp -- the measuring variant of a DOS program: at exit it writes
// its near-heap peak, the stack it used and its far-memory peak to KOVDIAG.TXT in
// the current folder (make size runs it in DOSBox).
//
// The stack is measured by filling it with a pattern at start-up and looking, at
// exit, for the lowest byte that no longer holds it.
#include "dos/dos16/dos_backend.h"
#include "dos/dos16/dos_call.h"
#include "dos/format.h"
#include "dos/platform.h"

extern "C" uint8_t __stack_top[];

namespace {

constexpr uint8_t stack_pattern = 0x5A;
constexpr uint16_t stack_margin = 64;  // left alone below the start-up's own frame

uint16_t stack_pointer()
{
    uint16_t sp;
    asm volatile("movw %%sp, %0" : "=r"(sp));
    return sp;
}

}  // namespace

void diagnostics_at_start()
{
    uint8_t *bottom = __heap_end;
    uint8_t *below_frame = reinterpret_cast<uint8_t *>((uintptr_t)(stack_pointer() - stack_margin));
    for (uint8_t *p = bottom; p < below_frame; ++p)
        *p = stack_pattern;
}

void diagnostics_at_exit()
{
    uint8_t *p = __heap_end;
    while (p < __stack_top && *p == stack_pattern)
        ++p;
    char report[160];
    uint16_t length = format_text(report, sizeof report,
                                  "near heap peak %u of %u\r\nstack used %u of %u\r\nfar memory peak %lu\r\n",
                                  near_heap_peak(), (uint16_t)(__heap_end - __heap_start),
                                  (uint16_t)(__stack_top - p), (uint16_t)(__stack_top - __heap_end), far_heap_peak());
    Registers r;
    r.ax = 0x3C00;
    r.dx = (uintptr_t) "KOVDIAG.TXT";
    dos_call(r);
    if (r.carry)
        return;
    int16_t handle = (int16_t)r.ax;
    handle_write(handle, report, length);
    handle_close(handle);
}
