// dos_start.cpp -- the process entry of the DOS build.
//
// DOS enters at CS:0 with DS = ES = the PSP and SS:SP from the MZ header: SS is the
// data segment, which holds no bss yet (DOS does not clear memory). The entry checks,
// in 8086 code, that the processor is a 386 or later (the rest is 386 code), makes DS
// and ES equal to SS, zeroes the bss and hands the PSP to dos16_start.
#include "dos/dos16/dos_backend.h"
#include "dos/dos16/dos_call.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "dos/text.h"
#include "run/program.h"

extern "C" {
extern uint8_t __bss_start[], __bss_end[];
extern void (*__init_array_start[])(), (*__init_array_end[])();
[[noreturn]] STACK_ARGUMENTS void dos16_start(uint32_t psp);
STACK_ARGUMENTS void dos16_store_data_segment(uint16_t segment);
}

extern "C" __attribute__((naked, section(".text.dos16_entry"))) void dos16_entry()
{
    asm volatile(R"(
        .code16
        pushf
        pushf
        popw %ax
        andw $0x0FFF, %ax
        pushw %ax
        popf
        pushf
        popw %ax
        andw $0xF000, %ax
        cmpw $0xF000, %ax
        je 1f
        movw $0x7000, %ax
        pushw %ax
        popf
        pushf
        popw %ax
        popf
        testw $0x7000, %ax
        jnz 2f
    1:
        movw %ss, %ax
        movw %ax, %ds
        movw $dos16_needs_386, %dx
        movb $0x09, %ah
        int $0x21
        movw $0x4C02, %ax
        int $0x21
        .pushsection .rodata.dos16_needs_386, "a"
    dos16_needs_386:
        .ascii "This program needs an 80386 or later.\r\n$"
        .popsection
    2:
        .code16gcc
        movw %es, %bx
        movw %ss, %ax
        movw %ax, %ds
        movw %ax, %es
        movzwl %sp, %esp
        xorl %ebp, %ebp
        cld
        movl $__bss_start, %edi
        movl $__bss_end, %ecx
        subl %edi, %ecx
        xorl %eax, %eax
        rep stosb
        movzwl %bx, %ebx
        pushl %ebx
        calll dos16_start
    )");
}

namespace {

constexpr uint16_t psp_tail_length = 0x80, psp_tail = 0x81;
constexpr uint16_t data_segment_paragraphs = 0x1000;  // the whole 64 KB segment
constexpr uint8_t max_arguments = 64;                 // a 127-byte tail holds no more

char command_tail[128];
char program_path[128];
char *arguments[max_arguments + 1];

uint16_t current_data_segment()
{
    uint16_t segment;
    asm("movw %%ss, %0" : "=r"(segment));
    return segment;
}

// The program needs its own block only: the rest goes back to DOS for the far heap.
void shrink_program_block()
{
    Registers r;
    r.ax = 0x4A00;
    r.es = dos_psp_segment;
    r.bx = (uint16_t)(dos_data_segment + data_segment_paragraphs - dos_psp_segment);
    dos_call(r);
}

void read_version()
{
    Registers r;
    r.ax = 0x3000;
    dos_call(r);
    reported_dos_version = DosVersion{(uint8_t)r.ax, (uint8_t)(r.ax >> 8)};
}

// Splits the command tail at blanks and tabs; a double quote groups blanks into an
// argument, as the platform's C start-up code does.
int split_command_tail()
{
    FarPtr psp{0, dos_psp_segment};
    uint8_t length = far_get8(psp, psp_tail_length);
    if (length > 127)
        length = 127;
    far_copy_out(command_tail, far_offset(psp, psp_tail), length);
    command_tail[length] = '\0';

    int count = 0;
    if (!own_executable_path(program_path, sizeof program_path))
        program_path[0] = '\0';
    arguments[count++] = program_path;
    char *in = command_tail, *out = command_tail;
    for (;;) {
        while (*in == ' ' || *in == '\t' || *in == '\r')
            ++in;
        if (*in == '\0' || count == max_arguments)
            break;
        arguments[count++] = out;
        bool quoted = false;
        while (*in != '\0' && *in != '\r' && (quoted || (*in != ' ' && *in != '\t'))) {
            if (*in == '"')
                quoted = !quoted;
            else
                *out++ = *in;
            ++in;
        }
        bool end = *in == '\0' || *in == '\r';
        *out++ = '\0';
        if (end)
            break;
        ++in;
    }
    arguments[count] = nullptr;
    return count;
}

}  // namespace

extern "C" STACK_ARGUMENTS void dos16_start(uint32_t psp)
{
    dos_psp_segment = (uint16_t)psp;
    dos_data_segment = current_data_segment();
    dos16_store_data_segment(dos_data_segment);
    shrink_program_block();
    read_version();
    for (void (**constructor)() = __init_array_start; constructor < __init_array_end; ++constructor)
        (*constructor)();
    dos_start_heaps();
    standard_input = stream_attach(0, stream_mode_flags("r"));
    standard_output = stream_attach(1, stream_mode_flags("w"));
    standard_error = stream_attach(2, (uint8_t)(stream_mode_flags("w") | stream_immediate));
    update_output_mode();
    diagnostics_at_start();
    int argc = split_command_tail();
    program_main(argc, arguments);
    exit_process(0);
}
