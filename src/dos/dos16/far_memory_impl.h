// far_memory_impl.h (DOS) -- far blocks are segment:offset pairs, reached through FS.
//
// far_alloc hands out whole paragraphs (offset 0) and far_offset keeps the offset
// below 16, so an access at any 16-bit index of a block up to 65520 bytes stays
// inside one segment. ES always equals DS outside these accessors: the compiler's own
// string instructions rely on it.
#pragma once
#include <stdint.h>

struct FarPtr {
    uint16_t offset;   // below 16 once normalised
    uint16_t segment;  // 0: no block
};

inline FarPtr far_null() { return FarPtr{0, 0}; }
inline bool far_is_null(FarPtr p) { return p.segment == 0; }

inline FarPtr far_offset(FarPtr p, uint32_t bytes)
{
    uint32_t at = p.offset + bytes;
    return FarPtr{(uint16_t)(at & 15u), (uint16_t)(p.segment + (uint16_t)(at >> 4))};
}

inline uint8_t far_get8(FarPtr p, uint16_t index)
{
    uint8_t value;
    uint32_t at = (uint32_t)p.offset + index;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "r"(p.segment), "r"(at));
    return value;
}

inline void far_put8(FarPtr p, uint16_t index, uint8_t value)
{
    uint32_t at = (uint32_t)p.offset + index;
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)" : : "r"(p.segment), "r"(at), "q"(value));
}

// index counts 16-bit entries, so a table may span more than one 64 KB segment.
inline uint16_t far_get16(FarPtr p, uint16_t index)
{
    FarPtr at = far_offset(p, 2u * (uint32_t)index);
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(value) : "r"(at.segment), "r"((uint32_t)at.offset));
    return value;
}

// A block of at most 65520 bytes from a normalised p: no segment to work out.
inline uint16_t far_get16_within(FarPtr p, uint16_t index)
{
    uint16_t value;
    uint16_t at = (uint16_t)(p.offset + 2u * index);
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(value) : "r"(p.segment), "r"((uint32_t)at));
    return value;
}

// The two bytes at byte index, the first as the high byte (a big-endian word).
inline uint16_t far_get16_big(FarPtr p, uint16_t index)
{
    uint16_t value;
    uint32_t at = (uint32_t)p.offset + index;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0\n\txchgb %b0, %h0" : "=Q"(value) : "r"(p.segment), "r"(at));
    return value;
}

inline void far_put16(FarPtr p, uint16_t index, uint16_t value)
{
    FarPtr at = far_offset(p, 2u * (uint32_t)index);
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%1)" : : "r"(at.segment), "r"((uint32_t)at.offset), "r"(value));
}

// count entries of 16 bits from index on, of a block of at most 65520 bytes from a
// normalised p.
inline void far_fill16_within(FarPtr p, uint16_t index, uint16_t count, uint16_t value)
{
    uint32_t to = (uint16_t)(p.offset + 2u * index), left = count;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosw\n\tpopw %%es"
                 : "+D"(to), "+c"(left)
                 : "r"(p.segment), "a"(value)
                 : "memory");
}

inline void far_copy_in(FarPtr dst, const void *src, uint16_t count)
{
    uint32_t to = dst.offset, from = (uint32_t)(uintptr_t)src, left = count;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
                 : "+D"(to), "+S"(from), "+c"(left)
                 : "r"(dst.segment)
                 : "memory");
}

inline void far_copy_out(void *dst, FarPtr src, uint16_t count)
{
    uint32_t to = (uint32_t)(uintptr_t)dst, from = src.offset, left = count;
    asm volatile("movw %w3, %%fs\n\trep movsb %%fs:(%%esi), %%es:(%%edi)"
                 : "+D"(to), "+S"(from), "+c"(left)
                 : "r"(src.segment)
                 : "memory");
}

inline void far_fill(FarPtr dst, uint8_t value, uint16_t count)
{
    uint32_t to = dst.offset, left = count;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosb\n\tpopw %%es"
                 : "+D"(to), "+c"(left)
                 : "r"(dst.segment), "a"(value)
                 : "memory");
}
