// dos_system.cpp -- the DOS-only half of the runtime: the interrupt entries, the heaps, far handle transfers, the program's own path and the exit.
//
// Interrupt entries live in the code segment and find the data segment in a word
// stored there at start-up, because DOS may enter them while DS points at a far
// buffer. Code here is 16-bit real mode with 32-bit calls (gcc -m16): a near call
// pushes 4 bytes, and pushal saves the full 32-bit registers.
#include <stddef.h>

#include "dos/arena.h"
#include "dos/dos16/dos_backend.h"
#include "dos/dos16/dos_call.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "dos/text.h"

// Connects the program to DOS below the level of plain handle calls. Assembly entries load the
// program's segments and call dos16_on_break or dos16_on_critical_error, which pass control to the
// routine installed last. Near blocks come from one arena, far blocks from DOS itself in 16-byte
// paragraphs, and both keep a peak. The start-up must store the data segment, the PSP and the DOS
// version and call dos_start_heaps before the rest is used.
static_assert(sizeof(uintptr_t) == 4, "built for the real-mode target only");

uint16_t dos_psp_segment;

extern "C" {
// Entries and data words in the code segment (below).
extern char dos16_break_entry[], dos16_ignore_entry[], dos16_fail_entry[], dos16_critical_entry[];
[[noreturn]] void dos16_return_break_to_dos();
STACK_ARGUMENTS void dos16_store_data_segment(uint16_t segment);
uint16_t dos16_code_segment();
void dos16_on_break();
STACK_ARGUMENTS uint8_t dos16_on_critical_error(uint32_t ax, uint32_t di, uint32_t bp, uint32_t si);
STACK_ARGUMENTS int32_t dos16_execute(const char *program, const void *parameters);
extern void (*dos16_after_failed_call)();
}

// In dos16_execute the arguments start at 24(%esp): 16 bytes of registers, 4 of segments and 4 of
// return address. sbbl turns the carry from INT 21h into 0 or -1, so no instruction between the
// two may change the carry. The critical entry writes the answer to 28(%esp), where pushal put
// EAX, so that popal loads it into AL. The entries clear the upper half of ESP because the 32-bit
// code they call addresses the stack through all of it.
asm(R"(
    .section .text.dos16_interrupts,"ax",@progbits
dos16_cs_data_segment:
    .word 0
dos16_break_sp:
    .word 0

# dos16_store_data_segment(segment): keeps the data segment where the entries find it.
    .globl dos16_store_data_segment
dos16_store_data_segment:
    movw 4(%esp), %ax
    movw %ax, %cs:dos16_cs_data_segment
    retl

# dos16_execute(program, parameters): 4B00h (a section of its own, linked where a
# program is started). The child may change every register,
# their upper halves too, and DOS 2 keeps no SS:SP across it: the stack is kept in
# the code segment and restored. EAX = 0 when the child ran, -1 when DOS refused.
    .section .text.dos16_execute,"ax",@progbits
dos16_exec_ss:
    .word 0
dos16_exec_sp:
    .word 0
    .globl dos16_execute
dos16_execute:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl 24(%esp), %edx
    movl 28(%esp), %ebx
    pushw %ss
    popw %es
    movw %ss, %cs:dos16_exec_ss
    movw %sp, %cs:dos16_exec_sp
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:dos16_exec_ss, %ss
    movw %cs:dos16_exec_sp, %sp
    sti
    cld
    movzwl %sp, %esp
    sbbl %eax, %eax
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    .section .text.dos16_interrupts,"ax",@progbits
    .globl dos16_code_segment
dos16_code_segment:
    xorl %eax, %eax
    movw %cs, %ax
    retl

# INT 23h (Ctrl-Break): the break routine runs on the interrupted stack with our
# segments. If it returns, the program goes on.
    .globl dos16_break_entry
dos16_break_entry:
    pushw %ds
    pushw %es
    pushal
    movw %cs:dos16_cs_data_segment, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    movw %sp, %cs:dos16_break_sp
    cld
    calll dos16_on_break
    movw $0, %cs:dos16_break_sp
    popal
    popw %es
    popw %ds
    iretw

# Leaves the break routine for DOS with the carry set: DOS ends the program as it
# ends programs on Ctrl-C (the flags stay on the stack, as DOS expects of a RETF).
    .globl dos16_return_break_to_dos
dos16_return_break_to_dos:
    movw %cs:dos16_break_sp, %sp
    movw $0, %cs:dos16_break_sp
    popal
    popw %es
    popw %ds
    stc
    lretw

# INT 23h once breaks are ignored.
    .globl dos16_ignore_entry
dos16_ignore_entry:
    iretw

# INT 24h answering every critical error with "fail".
    .globl dos16_fail_entry
dos16_fail_entry:
    movb $3, %al
    iretw

# INT 24h with a routine: AX (class and drive), DI (error code) and BP:SI (device
# header) are passed on; the routine's answer goes back in AL, every other
# register as it came. A section of its own: only a program that installs the
# routine links it.
    .section .text.dos16_critical,"ax",@progbits
    .globl dos16_critical_entry
dos16_critical_entry:
    pushw %ds
    pushw %es
    pushal
    movw %cs:dos16_cs_data_segment, %bx
    movw %bx, %ds
    movw %bx, %es
    movzwl %sp, %esp
    cld
    movzwl %si, %esi
    pushl %esi
    movzwl %bp, %ebp
    pushl %ebp
    movzwl %di, %edi
    pushl %edi
    movzwl %ax, %eax
    pushl %eax
    calll dos16_on_critical_error
    addl $16, %esp
    movb %al, 28(%esp)
    popal
    popw %es
    popw %ds
    iretw
)");

namespace {

// Byte offsets in the PSP; far_get16 is given word indexes, so 2Ch goes in as 16h.
constexpr uint16_t psp_top_of_memory = 0x02, psp_environment = 0x2C;
constexpr uint16_t environment_limit = 0x8000;  // DOS keeps environments below 32 KB

Arena near_arena;
// The highest end of a block, measured from the arena's base, so gaps below it count too.
uint16_t near_peak;
uint32_t far_paragraphs_in_use, far_paragraphs_peak;

void (*break_routine)() = nullptr;
bool in_break_entry = false;  // the break routine runs from INT 23h
CriticalAnswer (*critical_routine)(const CriticalError &) = nullptr;

// The end of the run after a quit answer, on the program's stack once the failed call
// has returned. A quit answered during the exit only fails its call.
void quit_after_failed_call()
{
    static bool quitting = false;
    dos16_after_failed_call = nullptr;
    if (quitting || break_routine == nullptr)
        return;
    quitting = true;
    break_routine();
}

// Segment in the high word, offset in the low: CS 1234h and entry 0056h give 12340056h, which
// set_vector splits into DS:DX.
uint32_t code_address(const char *entry) { return ((uint32_t)dos16_code_segment() << 16) | (uint16_t)(uintptr_t)entry; }

void set_vector(uint8_t vector, uint32_t address)
{
    Registers r;
    r.ax = 0x2500u | vector;
    r.ds = (uint16_t)(address >> 16);
    r.dx = (uint16_t)address;
    dos_call(r);
}

// Copies the zero-terminated text at far into buffer (size bytes); its length.
uint16_t copy_far_text(FarPtr from, char *buffer, uint16_t size)
{
    return far_string_copy_out(buffer, from, size);
}

bool ends_in_exe(const char *path, uint16_t length)
{
    // Compares capitals only, and the length test keeps the comparison from starting before path.
    return length >= 4 && memcmp(path + length - 4, ".EXE", 4) == 0;
}

}  // namespace

uint32_t fail_critical_errors_entry() { return code_address(dos16_fail_entry); }

int32_t handle_read_far(int16_t handle, FarPtr dst, uint16_t count)
{
    return handle_transfer(0x3F00, handle, dst.segment, dst.offset, count);
}

int32_t handle_write_far(int16_t handle, FarPtr src, uint16_t count)
{
    return handle_transfer(0x4000, handle, src.segment, src.offset, count);
}

// dos16_start runs the static constructors before this, so a constructor must not call near_alloc.
void dos_start_heaps() { arena_init(near_arena, __heap_start, (uint32_t)(__heap_end - __heap_start)); }

void *near_alloc(uint16_t bytes)
{
    void *block = arena_alloc(near_arena, bytes);
    if (block != nullptr) {
        // A block at offset 100h with 20h bytes ends at 120h; the peak moves only when that is
        // higher than before.
        uint32_t top = (uint32_t)((uint8_t *)block - near_arena.base) + bytes;
        if (top > near_peak)
            near_peak = (uint16_t)top;
    }
    return block;
}

void near_release(void *block) { arena_release(near_arena, block); }

uint16_t near_free_bytes()
{
    uint32_t free = arena_largest_free(near_arena);
    return free > 0xFFFFu ? 0xFFFFu : (uint16_t)free;
}

uint16_t near_heap_peak() { return near_peak; }
uint32_t far_heap_peak() { return far_paragraphs_peak << 4; }

FarPtr far_alloc(uint32_t bytes)
{
    // Rounds up to whole paragraphs: 16 bytes take one, 17 take two. A request for nothing still
    // gets one, so the caller holds a real block to release.
    uint32_t paragraphs = (bytes + 15u) >> 4;
    if (paragraphs == 0)
        paragraphs = 1;
    // BX carries the paragraph count in 16 bits, so a larger request would be cut down to a small
    // one.
    if (paragraphs > 0xFFFFu)
        return far_null();
    Registers r;
    r.ax = 0x4800;
    r.bx = paragraphs;
    dos_call(r);
    if (r.carry)
        return far_null();
    far_paragraphs_in_use += paragraphs;
    if (far_paragraphs_in_use > far_paragraphs_peak)
        far_paragraphs_peak = far_paragraphs_in_use;
    return FarPtr{0, (uint16_t)r.ax};
}

void far_release(FarPtr block)
{
    if (far_is_null(block))
        return;
    // The block's size is in its memory control block, the paragraph before it.
    FarPtr arena_header{0, (uint16_t)(block.segment - 1u)};
    // The size word is at offset 3 of the header. It has to be read before 49h, since afterwards
    // the block is DOS's to merge or hand out. The segment must therefore be exactly the one
    // far_alloc returned.
    far_paragraphs_in_use -= (uint16_t)(far_get8(arena_header, 3) | (far_get8(arena_header, 4) << 8));
    Registers r;
    r.ax = 0x4900;
    r.es = block.segment;
    dos_call(r);
}

// The largest single block, not the sum of all free memory, so several smaller blocks may add up
// to more.
uint32_t far_free_bytes()
{
    Registers r;
    r.ax = 0x4800;
    r.bx = 0xFFFF;  // never granted: DOS answers with the largest block
    dos_call(r);
    return (uint32_t)(uint16_t)r.bx << 4;
}

// The measuring variant of a program (dos_diagnostics.cpp) replaces these.
__attribute__((weak)) void diagnostics_at_start() {}
__attribute__((weak)) void diagnostics_at_exit() {}

// Only the low byte of code reaches DOS. Streams are not flushed here; a caller with pending
// output does that first, as default_break_action does.
void terminate_process(uint16_t code)
{
    diagnostics_at_exit();
    Registers r;
    r.ax = 0x4C00u | (uint8_t)code;
    dos_call(r);
    for (;;) {
    }
}

bool own_executable_path(char *buffer, uint16_t size)
{
    if (size < 2)
        return false;
    FarPtr psp{0, dos_psp_segment};
    if (reported_dos_version.major >= 3) {
        // The environment's strings end with an empty one; a count word (1 when a path
        // follows) and the path come after it.
        FarPtr environment{0, far_get16(psp, psp_environment / 2)};
        if (far_is_null(environment))
            return false;
        // With "A=1", 0, "B=2", 0, 0 the scan stops at offset 8, the empty string. The count word
        // is then at 9 and the path at 11, which is at + 3.
        uint16_t at = 0;
        while (far_get8(environment, at) != 0) {
            while (far_get8(environment, at) != 0 && at < environment_limit)
                ++at;
            ++at;
            if (at >= environment_limit)
                return false;
        }
        if (far_get8(environment, at + 1u) == 0 && far_get8(environment, at + 2u) == 0)
            return false;
        return copy_far_text(far_offset(environment, at + 3u), buffer, size) > 0;
    }
    if (reported_dos_version.major == 2 && reported_dos_version.minor == 11) {
        // DOS 2.11 keeps the path 0x38 paragraphs below the top of memory, from offset 9.
        FarPtr copy{9, (uint16_t)(far_get16(psp, psp_top_of_memory / 2) - 0x38u)};
        uint16_t length = copy_far_text(copy, buffer, size < 512 ? size : 512);
        // No count word vouches for this copy, so the text is accepted only when it ends like a
        // program name. On false, buffer may already have been overwritten.
        return ends_in_exe(buffer, length);
    }
    return false;
}

bool install_break_routine(void (*routine)())
{
    // Stored before the vector changes, so a break arriving right after that finds the routine in
    // place.
    break_routine = routine;
    set_vector(0x23, code_address(dos16_break_entry));
    return true;
}

void ignore_further_breaks() { set_vector(0x23, code_address(dos16_ignore_entry)); }

void default_break_action()
{
    // Neither way out below flushes the streams, so buffered output would be lost without this.
    stream_flush_all();
    // Inside INT 23h DOS itself ends the program, through the carry; called from elsewhere there
    // is no interrupt frame to return through, so the process exits with code 3.
    if (in_break_entry)
        dos16_return_break_to_dos();
    terminate_process(3);
}

bool install_critical_error_routine(CriticalAnswer (*routine)(const CriticalError &))
{
    critical_routine = routine;
    set_vector(0x24, code_address(dos16_critical_entry));
    return true;
}

extern "C" void dos16_on_break()
{
    in_break_entry = true;
    if (break_routine != nullptr)
        break_routine();
    in_break_entry = false;
}

extern "C" STACK_ARGUMENTS uint8_t dos16_on_critical_error(uint32_t ax, uint32_t di, uint32_t bp, uint32_t si)
{
    CriticalError error;
    error.error_class = (uint8_t)(ax >> 8);
    error.drive = (uint8_t)ax;
    error.error_code = (uint8_t)di;
    FarPtr header{(uint16_t)si, (uint16_t)bp};
    error.device_attributes = (uint16_t)(far_get8(header, 4) | (far_get8(header, 5) << 8));
    for (uint8_t i = 0; i < 8; ++i)
        error.device_name[i] = (char)far_get8(header, (uint16_t)(10u + i));
    error.device_name[8] = '\0';
    CriticalAnswer answer = critical_routine != nullptr ? critical_routine(error) : critical_fail;
    if (answer != critical_quit)
        return answer;
    dos16_after_failed_call = quit_after_failed_call;  // dos_call runs it once DOS has failed the call
    return critical_fail;
}

// True means that DOS ran the child; the child's own exit code is not looked at.
bool dos_execute(const char *program, const void *parameters) { return dos16_execute(program, parameters) == 0; }
