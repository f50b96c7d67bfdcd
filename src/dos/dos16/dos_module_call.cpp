// dos_module_call.cpp (DOS) -- the far transfer of control into a loaded module and
// the return from it.
//
// The module runs on its own stack in its own segment and may change every register,
// so the entry keeps what the program needs (its 32-bit stack pointer and data
// segment) in the code segment, where the return routine finds them whatever DS and
// SS hold when the module jumps back.
//
// While it runs, guards stand in front of four vectors, so that the module cannot end
// the program and cannot keep it for ever: its terminate calls (INT 21h 00h, 31h and
// 4Ch, INT 20h, INT 27h) end the call instead, as a failed one; and once the timer
// has ticked module_ticks times, the next tick that finds the module's own code
// running ends the call the same way. A tick that interrupts DOS, the BIOS or a
// resident program goes on as usual (ending the call there would leave their work
// half done), so does everything a module does with interrupts off: real mode has no
// protection from a module that disables them or writes over the vectors.
#include "dos/platform.h"
#include "dos/dos16/dos_call.h"

extern "C" {
// Enters the module at segment:entry with DS = ES = SS = segment, SP = stack and
// CX:DX = our data segment:request; returns once the module has jumped to
// dos16_module_return: 0, or 1 when a guard ended the call.
STACK_ARGUMENTS uint32_t dos16_enter_module(uint32_t segment, uint32_t entry, uint32_t stack, uint32_t request);
extern char dos16_module_return[];
uint16_t dos16_code_segment();
}

asm(R"(
    .section .text.dos16_module_call,"ax",@progbits
dos16_module_data_segment:
    .word 0
dos16_module_saved_esp:
    .long 0
dos16_module_code:      # the module's segment: the code the timer may stop
    .word 0
dos16_module_ticks:     # ticks left before the timer stops the call
    .word 0
dos16_module_failed:    # a guard ended the call
    .byte 0
    .p2align 2
dos16_old_int08:        # the vectors the guards stand in front of
    .long 0
dos16_old_int20:
    .long 0
dos16_old_int21:
    .long 0
dos16_old_int27:
    .long 0

# Vector n lies at 0:4n.
    .set vector_08, 0x20
    .set vector_20, 0x80
    .set vector_21, 0x84
    .set vector_27, 0x9C
    .set module_ticks, 182  # ten seconds at 18.2 ticks a second

# Keeps the vector in old and puts guard in front of it (DS = 0).
    .macro guard_vector vector, guard, old
    movl \vector, %eax
    movl %eax, %cs:\old
    movw $\guard, \vector
    movw %cs, \vector + 2
    .endm

    .globl dos16_enter_module
dos16_enter_module:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %fs
    pushw %gs
    pushfl
    movl %esp, %cs:dos16_module_saved_esp
    movw %ds, %cs:dos16_module_data_segment
    # The arguments, above the 24 bytes saved and the return address.
    movw 28(%esp), %ax
    movw 32(%esp), %bx
    movzwl 36(%esp), %esi
    movw 40(%esp), %dx
    movw %ds, %cx
    movw %ax, %cs:dos16_module_code
    movw $module_ticks, %cs:dos16_module_ticks
    movb $0, %cs:dos16_module_failed
    movw %ax, %di
    # The guards, with interrupts off; no interrupt may use the stack either while
    # SS and SP disagree.
    xorw %ax, %ax
    movw %ax, %ds
    cli
    guard_vector vector_08, dos16_module_int08, dos16_old_int08
    guard_vector vector_20, dos16_module_int20, dos16_old_int20
    guard_vector vector_21, dos16_module_int21, dos16_old_int21
    guard_vector vector_27, dos16_module_int20, dos16_old_int27
    movw %di, %ax
    movw %ax, %ss
    movl %esi, %esp
    sti
    movw %ax, %ds
    movw %ax, %es
    # A far jump to segment:entry (the two words come off the module's stack again).
    pushw %ax
    pushw %bx
    lretw

# The module's far jump lands here, with any registers.
    .globl dos16_module_return
dos16_module_return:
    cli
    movw %cs:dos16_module_data_segment, %ax
    movw %ax, %ss
    movl %cs:dos16_module_saved_esp, %esp
    # The vectors as they were.
    xorw %ax, %ax
    movw %ax, %ds
    movl %cs:dos16_old_int08, %eax
    movl %eax, vector_08
    movl %cs:dos16_old_int20, %eax
    movl %eax, vector_20
    movl %cs:dos16_old_int21, %eax
    movl %eax, vector_21
    movl %cs:dos16_old_int27, %eax
    movl %eax, vector_27
    movw %cs:dos16_module_data_segment, %ax
    sti
    movw %ax, %ds
    movw %ax, %es
    popfl
    popw %gs
    popw %fs
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    movzbl %cs:dos16_module_failed, %eax
    cld
    retl

# A guard ends the call: back as if the module had returned, marked failed.
dos16_module_abort:
    movb $1, %cs:dos16_module_failed
    jmp dos16_module_return

# INT 21h: the terminate functions end the call; the rest goes to DOS.
dos16_module_int21:
    cmpb $0x4C, %ah
    je dos16_module_abort
    cmpb $0x31, %ah
    je dos16_module_abort
    testb %ah, %ah
    je dos16_module_abort
    ljmpw *%cs:dos16_old_int21

# INT 20h and INT 27h: a program's end.
dos16_module_int20:
    jmp dos16_module_abort

# INT 08h: the old chain first (the end of interrupt included), then the count. Once
# it is spent, a tick that interrupted the module's own code returns into the abort.
dos16_module_int08:
    pushfw
    lcallw *%cs:dos16_old_int08
    cmpw $0, %cs:dos16_module_ticks
    je 1f
    decw %cs:dos16_module_ticks
    iretw
1:  pushw %bp
    movw %sp, %bp
    pushw %ax
    movw 4(%bp), %ax
    cmpw %cs:dos16_module_code, %ax
    jne 2f
    movw $dos16_module_abort, 2(%bp)
    movw %cs, 4(%bp)
2:  popw %ax
    popw %bp
    iretw
)");

namespace {

void store_far_address(uint8_t *request, uint16_t slot, uint16_t segment, uint16_t offset)
{
    uint32_t address = ((uint32_t)segment << 16) | offset;  // offset first, little-endian
    __builtin_memcpy(request + slot, &address, 4);  // one store
}

}  // namespace

// Near buffers and the request are in the data segment, so their far addresses are
// DS:offset; the module's block is used where it lies.
bool run_loaded_module(const ModuleCall &call)
{
    store_far_address(call.request, call.return_slot, dos16_code_segment(),
                      (uint16_t)(uintptr_t)dos16_module_return);
    for (uint8_t i = 0; i < call.buffer_count; ++i)
        store_far_address(call.request, call.buffers[i].address_slot, dos_data_segment,
                          (uint16_t)(uintptr_t)call.buffers[i].bytes);
    return dos16_enter_module(call.segment.segment, call.entry, call.stack, (uint16_t)(uintptr_t)call.request) == 0;
}
