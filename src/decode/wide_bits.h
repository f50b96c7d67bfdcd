// wide_bits.h -- the host's wide bit reader: a 64-bit bit buffer filled from the
// member's bytes in blocks, offering the same look-ahead as the portable reader.
//
// The member's bytes are taken from member_input a block at a time; past the end of
// its source they read as 0xFF (as stream_get's -1 would), and after the member's
// last byte come zero bytes (as the portable reader supplies them). The reader keeps
// the member's count as the portable reader does: a byte counts as fetched once its
// 16-bit look-ahead reaches it, and what was taken ahead of that goes back to the
// source at the end.
#pragma once
#include <stdint.h>
#include <string.h>

#include "decode/member_input.h"

constexpr uint16_t wide_input_block = 32768;
// Zeros put after the member's last byte at once: enough look-ahead for its end.
constexpr uint32_t wide_zero_tail = 64;

inline uint64_t load_big_endian64(const uint8_t *p)
{
    uint64_t word;
    memcpy(&word, p, 8);
    return __builtin_bswap64(word);
}

// Tops the bit buffer up to 56 valid bits or more from next, which must have 8
// readable bytes. The earliest bit is bit 63; count's low 6 bits are the valid bits
// (the bits above may carry what whole table entries left when taken off it).
inline void refill_from(uint64_t &buffer, uint32_t &count, const uint8_t *&next)
{
    buffer |= load_big_endian64(next) >> (count & 63);
    next += 7 - ((count >> 3) & 7);
    count |= 56;
}

// The look-ahead interface of code_reading.h over a reader that has buffer, count,
// refill() and drop(n).
template <class Reader>
struct WideLookAhead {
    uint16_t peek()
    {
        Reader &r = static_cast<Reader &>(*this);
        if (r.count < 16)
            r.refill();
        return (uint16_t)(r.buffer >> 48);
    }
    void skip(uint16_t n)
    {
        Reader &r = static_cast<Reader &>(*this);
        if (r.count < n)
            r.refill();
        r.drop(n);
    }
    uint16_t take(uint16_t n)
    {
        Reader &r = static_cast<Reader &>(*this);
        if (n == 0)
            return 0;
        if (r.count < n)
            r.refill();
        uint16_t value = (uint16_t)(r.buffer >> (64 - n));
        r.drop(n);
        return value;
    }
};

struct WideBits : WideLookAhead<WideBits> {
    uint64_t buffer;       // the next bits, earliest at bit 63
    uint32_t count;        // valid bits in buffer; the bits below are the stream's or 0
    const uint8_t *next;   // next input byte not in buffer
    const uint8_t *end;
    uint64_t base;         // member byte index of the input block's first byte
    int32_t count_at_start;  // the member's count when the reader took over
    int32_t member_left;   // member bytes not yet taken from the source
    uint32_t delivered;    // bytes the source actually gave
    int32_t stream_at_start;

    // Takes over from the portable reader, whose bit_buffer holds the member's first
    // two bytes and nothing else; the count of member_input tells how many follow.
    void start(uint16_t first_two);
    // Refills when fewer than 8 input bytes are left, loading the next block.
    void refill_slowly();
    // At least 56 valid bits afterwards.
    void refill()
    {
        if (end - next >= 8)
            refill_from(buffer, count, next);
        else
            refill_slowly();
    }
    void drop(uint32_t n)
    {
        buffer <<= n;
        count -= n;
    }
    uint64_t consumed() const;
    // The member's count as the portable reader would have it by now.
    int32_t count_left() const;
    // Sets the count, and gives the source back the bytes taken beyond it.
    void finish();

private:
    void load_input();
};

// A WideBits copied into locals for a stretch of reading, so that the compiler keeps
// it in registers; the reader itself is written only for a new input block and by
// put_back at the end.
struct LocalWideBits : WideLookAhead<LocalWideBits> {
    WideBits &owner;
    uint64_t buffer;
    uint32_t count;
    const uint8_t *next;
    const uint8_t *end;

    explicit LocalWideBits(WideBits &bits)
        : owner(bits), buffer(bits.buffer), count(bits.count), next(bits.next), end(bits.end)
    {
    }
    void put_back()
    {
        owner.buffer = buffer;
        owner.count = count;
        owner.next = next;
    }
    void refill()
    {
        if (end - next >= 8) {
            refill_from(buffer, count, next);
            return;
        }
        put_back();
        owner.refill_slowly();
        buffer = owner.buffer;
        count = owner.count;
        next = owner.next;
        end = owner.end;
    }
    void drop(uint32_t n)
    {
        buffer <<= n;
        count -= n;
    }
};
