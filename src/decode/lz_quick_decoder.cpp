// lz_quick_decoder.cpp -- the symbol loop of the full program on DOS: the loop of
// lz_symbol_loop.h over a reader that takes the plain stream's bytes from its buffer
// two at a time, some 10% of the DOS decoding time. It costs the 16-bit code some
// 600 bytes more than the portable loop, which the compact program keeps.
#include "decode/lz_symbol_loop.h"

namespace {

// Plain bytes come straight from the stream's buffer: quick of them, at most the
// member's count, may be taken at next with no other check. open_quick() sizes that
// run and close_quick() gives the stream and the count what it took, around every
// call that may look at either. It lives apart from the bits, which stay in
// registers.
struct QuickInput {
    uint16_t quick;
    uint16_t next;  // index in buffer
    FarPtr buffer;
};
QuickInput quick_input;

void open_quick()
{
    QuickInput &q = quick_input;
    q.quick = 0;
    if (!direct_input)
        return;
    Stream *s = member_input.stream;
    q.buffer = s->buffer;
    q.next = s->position;
    if (member_input.left <= 0)
        return;
    uint16_t held = (uint16_t)(s->limit - s->position);
    q.quick = member_input.left < (int32_t)held ? (uint16_t)member_input.left : held;
}

void close_quick()
{
    if (!direct_input)
        return;
    Stream *s = member_input.stream;
    member_input.left -= (uint16_t)(quick_input.next - s->position);
    s->position = quick_input.next;
    quick_input.quick = 0;
}

// Tops bits (avail of them valid, fewer than 16) up byte by byte as the portable
// reader does, to 16 or more: past the quick run the stream refills its buffer, the
// member's data is used up, or the member is garbled.
__attribute__((noinline)) uint32_t fill_bytes(uint32_t bits, uint16_t avail)
{
    close_quick();
    do {
        bits |= (uint32_t)fetch_compressed_byte() << (24 - avail);
        avail = (uint16_t)(avail + 8);
    } while (avail < 16);
    open_quick();
    return bits;
}

// The bit reader of bit_input.h in a register: the next avail bits from bit 31 down,
// zeros below them. The portable reader holds 16 to 23 (the look-ahead, then the
// held bits) and fetches a byte exactly when fewer than 16 are left. This one takes
// two bytes at a time from the quick run, and so may hold 24 to 31: one byte early,
// which close() gives back before anything looks at the stream or the count.
struct QuickBits {
    uint32_t bits;
    uint16_t avail;

    __attribute__((always_inline)) void load()
    {
        bits = (uint32_t)bit_buffer << 16 | (uint32_t)held_bits << 8;
        avail = (uint16_t)(16 + held_count);
        open_quick();
    }
    __attribute__((always_inline)) void close()
    {
        if (avail >= 24) {
            avail = (uint16_t)(avail - 8);
            bits &= ~(uint32_t)0 << (32 - avail);
            --quick_input.next;
            ++quick_input.quick;
        }
        close_quick();
    }
    __attribute__((always_inline)) void store()
    {
        close();
        bit_buffer = (uint16_t)(bits >> 16);
        held_bits = (uint8_t)(bits >> 8);
        held_count = (uint8_t)(avail - 16);
    }
    void open() { open_quick(); }
    uint16_t peek() const { return (uint16_t)(bits >> 16); }
    // Inline at each use: a call would keep the bits in memory.
    __attribute__((always_inline)) void skip(uint16_t n)
    {
        bits <<= n;
        avail = (uint16_t)(avail - n);
        if (avail >= 16)
            return;
        QuickInput &q = quick_input;
        if (q.quick >= 2) {
            q.quick = (uint16_t)(q.quick - 2);
            bits |= (uint32_t)far_get16_big(q.buffer, q.next) << (16 - avail);
            q.next = (uint16_t)(q.next + 2);
            avail = (uint16_t)(avail + 16);
        } else {
            bits = fill_bytes(bits, avail);
            avail = (uint16_t)(avail + (avail >= 8 ? 8 : 16));
        }
    }
};

}  // namespace

bool decode_lz_quick() { return run_lz_symbols<QuickBits>(); }
