// envelope_digest_bytes_386_unrolled.cpp -- DOS, KOVSFXV: the digest's byte loop in
// the 386's registers, sixteen bytes a round.
//
// An emulator charges each instruction alike, whatever its operands, so this form
// cuts instructions, not memory operands: w3, the plain CRC-32, takes sixteen bytes
// at a time through fifteen more tables, twelve of its lookups indexed by the bytes
// the other words load anyway; the factor's byte part comes from a table; the register
// t = w0 ^ w1 left by one byte is both the index of the CRC-32 step that ends it and
// the start of the next byte's w0 step. w2 stays in a stack slot, turned by halves in
// place. 24.5 instructions a byte against 31 for KOVSFX's smaller loop
// (envelope_digest_bytes_386.cpp); the same steps as the host's loop, in its order.
#include "decode/crc32.h"
#include "crypt/envelope_constants.h"
#include "crypt/envelope_digest.h"
#include "dos/heap.h"

namespace {

// The CRC-32 table step of i followed by k zero bytes, k = 1 to 15, at 1024 * (k - 1)
// of a far block of DOS memory, reached through GS. Without such a block (DOS had
// none left) every byte goes through the loop of single bytes.
constexpr uint16_t crc_ahead_bytes = 15 * 1024;
uint16_t crc_ahead_segment;
// Each byte's part of the factor: byte << 8 | odd mask.
uint32_t factor_of_byte[256];
// Each byte's rotation amount; the high nibble is left in, as a 16-bit rotation
// takes its count modulo 16.
uint8_t rotation_of_byte[256];

// Filled on first use (the rotation of byte 1 is 1); the CRC-32 table is built first.
void fill_tables()
{
    for (uint16_t i = 0; i < 256; ++i) {
        factor_of_byte[i] = (uint32_t)i << 8 | digest_odd_mask;
        rotation_of_byte[i] = (uint8_t)(i ^ i >> 4);
    }
    FarPtr block = far_alloc(crc_ahead_bytes);
    if (far_is_null(block))
        return;
    // Each entry's fifteen steps ahead in turn, stored through GS.
    uint32_t entry = 0;
    asm volatile(
        "pushw %%gs\n\t"
        "movw %w[block], %%gs\n"
        "1:\n\t"
        "movl %c[table](,%[entry],4), %%eax\n\t"
        "xorl %%ecx, %%ecx\n"
        "2:\n\t"
        "movzbl %%al, %%edx\n\t"
        "shrl $8, %%eax\n\t"
        "xorl %c[table](,%%edx,4), %%eax\n\t"
        "movl %%ecx, %%edx\n\t"
        "shll $8, %%edx\n\t"
        "addl %[entry], %%edx\n\t"
        "movl %%eax, %%gs:(,%%edx,4)\n\t"
        "incl %%ecx\n\t"
        "cmpl $15, %%ecx\n\t"
        "jb 2b\n\t"
        "incl %[entry]\n\t"
        "cmpl $256, %[entry]\n\t"
        "jb 1b\n\t"
        "popw %%gs"
        : [entry] "+r"(entry)
        : [block] "r"(block.segment), [table] "i"(crc32_table)
        : "eax", "ecx", "edx", "memory", "cc");
    crc_ahead_segment = block.segment;
}

}  // namespace

// One byte once al holds it and w3 has taken it: w0, w1 and w2 as the host's loop
// has them. In: ebx = w0 ^ w1, edi = w1, eax = the byte; out: ebx = w0 ^ w1 again.
// w2 is the word at 8(%esp), its halves at 8 and 10.
#define DIGEST_BYTE_MIX                                                         \
    /* w0 = step(w0 ^ w1, byte ^ w2) */                                         \
    "xorb %%al, %%bl\n\t"                                                       \
    "xorb 8(%%esp), %%bl\n\t"                                                   \
    "movzbl %%bl, %%ebp\n\t"                                                    \
    "shrl $8, %%ebx\n\t"                                                        \
    "xorl %c[table](,%%ebp,4), %%ebx\n\t"                                       \
    /* w1 = w1 * (w0 | byte << 8 | odd mask) + addend */                       \
    "movl %c[factors](,%%eax,4), %%ecx\n\t"                                     \
    "orl %%ebx, %%ecx\n\t"                                                      \
    "imull %%ecx, %%edi\n\t"                                                    \
    "addl %[addend], %%edi\n\t"                                                 \
    /* w2 = w2 + w0 + step(w1, w0); the step's index is the low byte of w0 ^ w1 */ \
    "addl %%ebx, 8(%%esp)\n\t"                                                  \
    "xorl %%edi, %%ebx\n\t"                                                     \
    "movzbl %%bl, %%ebp\n\t"                                                    \
    "movl %%edi, %%ecx\n\t"                                                     \
    "shrl $8, %%ecx\n\t"                                                        \
    "xorl %c[table](,%%ebp,4), %%ecx\n\t"                                       \
    "addl %%ecx, 8(%%esp)\n\t"                                                  \
    /* the split rotation of w2 by the byte's amount, on its halves in place */ \
    "movb %c[rotations](%%eax), %%cl\n\t"                                       \
    "rolw %%cl, 10(%%esp)\n\t"                                                  \
    "shlw $1, 10(%%esp)\n\t"                                                    \
    "rcrw $1, 8(%%esp)\n\t"                                                     \
    "adcw $0, 10(%%esp)\n\t"                                                    \
    "rorw %%cl, 8(%%esp)\n\t"

#define DIGEST_LOAD "lodsb %%fs:(%%esi), %%al\n\t"
// A byte of the round's second word: its w3 lookup is indexed by the byte itself.
#define DIGEST_SECOND_WORD_BYTE(table) DIGEST_LOAD "xorl " table "(,%%eax,4), %%edx\n\t" DIGEST_BYTE_MIX

void digest_far_bytes(EnvelopeDigest &digest, FarPtr block, uint16_t index, uint16_t count)
{
    if (count == 0)
        return;
    if (rotation_of_byte[1] == 0)
        fill_tables();
    EnvelopeDigest *words = &digest;
    uint32_t at = (uint16_t)(block.offset + index);
    uint32_t end = at + count;
    uint32_t rounds_end = crc_ahead_segment != 0 ? at + (count & ~15u) : at;
    uint32_t segment = block.segment;
    asm volatile(
        "movw %%dx, %%fs\n\t"
        "pushw %%gs\n\t"
        "movw %c[ahead_segment], %%gs\n\t"
        "pushl %%ebp\n\t"
        "pushl %%eax\n\t"           // 12(%%esp): the digest
        "pushl 8(%%eax)\n\t"        // 8(%%esp): w2
        "pushl %%edi\n\t"           // 4(%%esp): the end of the whole rounds
        "pushl %%ecx\n\t"           // (%%esp): the end of the bytes
        "movl 4(%%eax), %%edi\n\t"  // w1
        "movl (%%eax), %%ebx\n\t"
        "xorl %%edi, %%ebx\n\t"     // w0 ^ w1
        "movl 12(%%eax), %%edx\n\t" // w3
        "xorl %%eax, %%eax\n\t"
        "cmpl 4(%%esp), %%esi\n\t"
        "jae 2f\n"
        "1:\n\t"
        // w3 over the round's first word, itself advanced by sixteen bytes
        "xorl %%fs:(%%esi), %%edx\n\t"
        "movzbl %%dl, %%eax\n\t"
        "movzbl %%dh, %%ecx\n\t"
        "shrl $16, %%edx\n\t"
        "movzbl %%dl, %%ebp\n\t"
        "shrl $8, %%edx\n\t"
        "movl %%gs:11264(,%%edx,4), %%edx\n\t"
        "xorl %%gs:14336(,%%eax,4), %%edx\n\t"
        "xorl %%gs:13312(,%%ecx,4), %%edx\n\t"
        "xorl %%gs:12288(,%%ebp,4), %%edx\n\t"
        DIGEST_LOAD DIGEST_BYTE_MIX DIGEST_LOAD DIGEST_BYTE_MIX
        DIGEST_LOAD DIGEST_BYTE_MIX DIGEST_LOAD DIGEST_BYTE_MIX
        DIGEST_SECOND_WORD_BYTE("%%gs:10240") DIGEST_SECOND_WORD_BYTE("%%gs:9216")
        DIGEST_SECOND_WORD_BYTE("%%gs:8192") DIGEST_SECOND_WORD_BYTE("%%gs:7168")
        DIGEST_SECOND_WORD_BYTE("%%gs:6144") DIGEST_SECOND_WORD_BYTE("%%gs:5120")
        DIGEST_SECOND_WORD_BYTE("%%gs:4096") DIGEST_SECOND_WORD_BYTE("%%gs:3072")
        DIGEST_SECOND_WORD_BYTE("%%gs:2048") DIGEST_SECOND_WORD_BYTE("%%gs:1024")
        DIGEST_SECOND_WORD_BYTE("%%gs:0") DIGEST_SECOND_WORD_BYTE("%c[table]")
        "cmpl 4(%%esp), %%esi\n\t"
        "jb 1b\n"
        "2:\n\t"
        "cmpl (%%esp), %%esi\n\t"
        "jae 4f\n"
        // the last bytes one at a time (every byte without the far tables), w3 by one
        // step each
        "3:\n\t"
        "lodsb %%fs:(%%esi), %%al\n\t"
        "xorb %%al, %%dl\n\t"
        "movzbl %%dl, %%ebp\n\t"
        "shrl $8, %%edx\n\t"
        "xorl %c[table](,%%ebp,4), %%edx\n\t"
        DIGEST_BYTE_MIX
        "cmpl (%%esp), %%esi\n\t"
        "jb 3b\n"
        "4:\n\t"
        "xorl %%edi, %%ebx\n\t"     // w0
        "popl %%ecx\n\t"
        "popl %%ecx\n\t"
        "popl %%ecx\n\t"            // w2
        "popl %%eax\n\t"
        "movl %%ebx, (%%eax)\n\t"
        "movl %%edi, 4(%%eax)\n\t"
        "movl %%ecx, 8(%%eax)\n\t"
        "movl %%edx, 12(%%eax)\n\t"
        "popl %%ebp\n\t"
        "popw %%gs"
        : "+a"(words), "+S"(at), "+c"(end), "+d"(segment), "+D"(rounds_end)
        : [table] "i"(crc32_table), [ahead_segment] "i"(&crc_ahead_segment), [factors] "i"(factor_of_byte),
          [addend] "i"(digest_addend), [rotations] "i"(rotation_of_byte)
        : "ebx", "memory", "cc");
}

void digest_bytes(EnvelopeDigest &digest, const uint8_t *bytes, uint16_t count)
{
    uint16_t data_segment;
    asm("movw %%ds, %0" : "=r"(data_segment));
    digest_far_bytes(digest, FarPtr{(uint16_t)(uintptr_t)bytes, data_segment}, 0, count);
}

void digest_release_tables()
{
    if (crc_ahead_segment != 0)
        far_release(FarPtr{0, crc_ahead_segment});
    crc_ahead_segment = 0;
    rotation_of_byte[1] = 0;  // the next digest fills the tables again
}
