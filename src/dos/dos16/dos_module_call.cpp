// dos_module_call.cpp (DOS) -- the far transfer of control into a loaded module and
// the return from it.
//
// The module runs on its own stack in its own segment and may change every register,
// so the entry keeps what the program needs (its 32-bit stack pointer and data
// segment) in the code segment, where the return routine finds them whatever DS and
// SS hold when the module jumps back.
#include "dos/platform.h"
#include "dos/dos16/dos_call.h"

extern "C" {
// Enters the module at segment:entry with DS = ES = SS = segment, SP = stack and
// CX:DX = our data segment:request; returns once the module has jumped to
// dos16_module_return.
STACK_ARGUMENTS void dos16_enter_module(uint32_t segment, uint32_t entry, uint32_t stack, uint32_t request);
extern char dos16_module_return[];
uint16_t dos16_code_segment();
}

asm(R"(
    .section .text.dos16_module_call,"ax",@progbits
dos16_module_data_segment:
    .word 0
dos16_module_saved_esp:
    .long 0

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
    # No interrupt may use the stack while SS and SP disagree.
    cli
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
    cld
    retl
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
    dos16_enter_module(call.segment.segment, call.entry, call.stack, (uint16_t)(uintptr_t)call.request);
    return true;
}
