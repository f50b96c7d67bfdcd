/* dos16.ld -- the small-model layout of a real-mode EXE.
 *
 * The code segment starts at offset 0 with the entry. The data segment starts on the
 * paragraph after the code, and its offsets start at 0 again: read-only data, data,
 * bss, the near heap, and the stack at the top of the 64 KB segment. String literals
 * and jump tables are read through DS, so they sit in the data segment; the two
 * segments overlap in addresses, hence --no-check-sections. mzexe turns the ELF into
 * the EXE: the load image is everything up to the end of .data, and the bss, heap
 * and stack are the minimum allocation.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(dos16_entry)

STACK_BYTES = DEFINED(STACK_BYTES) ? STACK_BYTES : 8192;

PHDRS
{
    code PT_LOAD;
    data PT_LOAD;
}

SECTIONS
{
    .text 0 : AT(0)
    {
        KEEP(*(.text.dos16_entry))
        *(.text .text.*)
    } :code
    __code_bytes = SIZEOF(.text);
    __data_load = ALIGN(LOADADDR(.text) + SIZEOF(.text), 16);

    .data 0 : AT(__data_load)
    {
        /* Nothing lives at offset 0, so no object's address is a null pointer. */
        LONG(0)
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
        . = ALIGN(16);
    } :data

    .bss (NOLOAD) : ALIGN(16)
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    } :data

    __heap_start = __bss_end;
    __stack_top = 0xFFF0;
    __heap_end = __stack_top - STACK_BYTES;

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu.*) *(.interp) }
}

ASSERT(__code_bytes <= 0x10000, "the code does not fit in one 64 KB segment")
ASSERT(__heap_start + 4096 <= __heap_end, "the data segment has no room left for the near heap")
