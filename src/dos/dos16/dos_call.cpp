// dos_call.cpp -- the gate to DOS: INT 21h with a set of registers, and the far
// call into the country's case-map routine.
//
// Code here is 16-bit real mode with 32-bit calls (gcc -m16): a near call pushes 4
// bytes, and pushal saves the full 32-bit registers.
#include <stddef.h>

#include "dos/dos16/dos_call.h"

static_assert(offsetof(Registers, ax) == 0 && offsetof(Registers, di) == 20 && offsetof(Registers, ds) == 24 &&
                  offsetof(Registers, es) == 26 && offsetof(Registers, carry) == 28,
              "dos_call's assembly reads this layout");

// Set when the critical-error routine answered quit (dos_system.cpp): the call that
// failed then jumps to it, in place of returning, and the break routine ends the run.
// Only a program that installs the routine links what it points to.
extern "C" {
void (*dos16_after_failed_call)();
}

// INT 21h with the registers of r. EBP addresses r through SS, which stays the data
// segment while DS is loaded from r for the call.
__attribute__((naked)) STACK_ARGUMENTS void dos_call(Registers &)
{
    asm volatile(R"(
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl 20(%esp), %ebp
        pushw %ds
        pushl %ebp
        movw 26(%ebp), %es
        movl 4(%ebp), %ebx
        movl 8(%ebp), %ecx
        movl 12(%ebp), %edx
        movl 16(%ebp), %esi
        movl 20(%ebp), %edi
        movb 28(%ebp), %al
        shrb $1, %al
        movl 0(%ebp), %eax
        movw 24(%ebp), %ds
        int $0x21
        popl %ebp
        setc 28(%ebp)
        movzwl %ax, %eax
        movl %eax, 0(%ebp)
        movzwl %bx, %ebx
        movl %ebx, 4(%ebp)
        movzwl %cx, %ecx
        movl %ecx, 8(%ebp)
        movzwl %dx, %edx
        movl %edx, 12(%ebp)
        movzwl %si, %esi
        movl %esi, 16(%ebp)
        movzwl %di, %edi
        movl %edi, 20(%ebp)
        movw %es, 26(%ebp)
        popw %ds
        pushw %ds
        popw %es
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        cmpl $0, dos16_after_failed_call
        jne 1f
        retl
    1:
        jmpl *dos16_after_failed_call
    )");
}

__attribute__((naked)) STACK_ARGUMENTS uint8_t call_case_map(uint32_t, uint8_t)
{
    asm volatile(R"(
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        pushw %ds
        pushw %es
        movb 28(%esp), %al
        lcallw *24(%esp)
        popw %es
        popw %ds
        movzbl %al, %eax
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl
    )");
}
