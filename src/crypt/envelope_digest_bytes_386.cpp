// envelope_digest_bytes_386.cpp -- DOS, KOVSFX: the digest's byte loop in the 386's 32-bit
// registers.
//
// The chain is serial and the emulated or real 386 pays for every instruction, so
// the loop keeps w0, w1 and w3 in registers and w2 in a stack slot (it is rotated
// by halves, which memory operands do in place), reads the bytes through FS set
// once per run and reaches the CRC-32 table through DS: no call, no segment load
// and no spill per byte. The same steps as the host's loop, in the same order.
#include "decode/crc32.h"
#include "crypt/envelope_constants.h"
#include "crypt/envelope_digest.h"

namespace {

// Each byte's rotation amount, looked up in one instruction instead of worked out in
// three; filled on first use (the amount of byte 1 is 1). The high nibble is left
// in: a 16-bit rotation takes its count modulo 16.
uint8_t rotation_of_byte[256];

}  // namespace

void digest_far_bytes(EnvelopeDigest &digest, FarPtr block, uint16_t index, uint16_t count)
{
    if (count == 0)
        return;
    EnvelopeDigest *words = &digest;
    uint32_t at = (uint16_t)(block.offset + index);
    uint32_t end = at + count;
    uint32_t segment = block.segment;
    asm volatile(
        "movw %%dx, %%fs\n\t"
        "pushl %%ebp\n\t"
        "pushl %%eax\n\t"           // 8(%%esp): the digest
        "pushl 8(%%eax)\n\t"        // 4(%%esp): w2
        "pushl %%ecx\n\t"           // (%%esp): the end of the bytes
        "cmpb $0, %c[rotations]+1\n\t"
        "jne 2f\n\t"
        "movw $255, %%bx\n"
        "1:\n\t"
        "movb %%bl, %%cl\n\t"
        "shrb $4, %%cl\n\t"
        "xorb %%bl, %%cl\n\t"
        "movb %%cl, %c[rotations](%%bx)\n\t"
        "decw %%bx\n\t"
        "jnz 1b\n"
        "2:\n\t"
        "movl (%%eax), %%ebx\n\t"   // w0
        "movl 4(%%eax), %%edi\n\t"  // w1
        "movl 12(%%eax), %%edx\n\t" // w3
        "xorl %%eax, %%eax\n"
        "3:\n\t"
        "lodsb %%fs:(%%esi), %%al\n\t"
        // w3: one CRC-32 step (the low byte XOR-ed in place is shifted out)
        "xorb %%al, %%dl\n\t"
        "movzbl %%dl, %%ebp\n\t"
        "shrl $8, %%edx\n\t"
        "xorl %c[table](,%%ebp,4), %%edx\n\t"
        // w0 = step(w0 ^ w1, byte ^ w2)
        "xorl %%edi, %%ebx\n\t"
        "xorb %%al, %%bl\n\t"
        "xorb 4(%%esp), %%bl\n\t"
        "movzbl %%bl, %%ebp\n\t"
        "shrl $8, %%ebx\n\t"
        "xorl %c[table](,%%ebp,4), %%ebx\n\t"
        // w1 = w1 * (w0 | byte << 8 | odd mask) + addend
        "movl %%ebx, %%ecx\n\t"
        "orb %%al, %%ch\n\t"
        "orl %[mask], %%ecx\n\t"
        "imull %%ecx, %%edi\n\t"
        "addl %[addend], %%edi\n\t"
        // w2 = w2 + w0 + step(w1, w0)
        "addl %%ebx, 4(%%esp)\n\t"
        "movl %%edi, %%ecx\n\t"
        "xorb %%bl, %%cl\n\t"
        "movzbl %%cl, %%ebp\n\t"
        "shrl $8, %%ecx\n\t"
        "xorl %c[table](,%%ebp,4), %%ecx\n\t"
        "addl %%ecx, 4(%%esp)\n\t"
        // the split rotation of w2 by the byte's amount, on its halves in place
        "movb %c[rotations](%%eax), %%cl\n\t"
        "rolw %%cl, 6(%%esp)\n\t"
        "shlw $1, 6(%%esp)\n\t"
        "rcrw $1, 4(%%esp)\n\t"
        "adcw $0, 6(%%esp)\n\t"
        "rorw %%cl, 4(%%esp)\n\t"
        "cmpl (%%esp), %%esi\n\t"
        "jb 3b\n\t"
        "popl %%ecx\n\t"
        "popl %%ecx\n\t"
        "popl %%eax\n\t"
        "movl %%ebx, (%%eax)\n\t"
        "movl %%edi, 4(%%eax)\n\t"
        "movl %%ecx, 8(%%eax)\n\t"
        "movl %%edx, 12(%%eax)\n\t"
        "popl %%ebp"
        : "+a"(words), "+S"(at), "+c"(end), "+d"(segment)
        : [table] "i"(crc32_table), [mask] "i"(digest_odd_mask),
          [addend] "i"(digest_addend), [rotations] "i"(rotation_of_byte)
        : "ebx", "edi", "memory", "cc");
}

void digest_release_tables() {}  // one near table, kept

void digest_bytes(EnvelopeDigest &digest, const uint8_t *bytes, uint16_t count)
{
    uint16_t data_segment;
    asm("movw %%ds, %0" : "=r"(data_segment));
    digest_far_bytes(digest, FarPtr{(uint16_t)(uintptr_t)bytes, data_segment}, 0, count);
}
