// far_memory_impl.h (host) -- far memory is ordinary memory on the host.
#pragma once
#include <stdint.h>
#include <string.h>

// Backs the far accessors with plain pointer arithmetic, memcpy and memset. No index or count is
// checked, so callers must stay inside the block; the 16-bit accessors count entries, except
// far_get16_big, which takes a byte index.
struct FarPtr {
    uint8_t *address;
};

inline FarPtr far_null() { return FarPtr{nullptr}; }
inline bool far_is_null(FarPtr p) { return p.address == nullptr; }
inline FarPtr far_offset(FarPtr p, uint32_t bytes) { return FarPtr{p.address + bytes}; }
inline uint8_t far_get8(FarPtr p, uint16_t index) { return p.address[index]; }
inline void far_put8(FarPtr p, uint16_t index, uint8_t value) { p.address[index] = value; }
inline uint16_t far_get16(FarPtr p, uint16_t index)
{
    uint16_t value;
    // Copying bytewise allows an odd address, where a direct 16-bit load could be misaligned.
    // Index 3 reads bytes 6 and 7.
    memcpy(&value, p.address + 2u * index, 2);
    return value;
}
inline uint16_t far_get16_within(FarPtr p, uint16_t index) { return far_get16(p, index); }
inline uint16_t far_get16_big(FarPtr p, uint16_t index)
{
    // Built by shifting, so the host's byte order does not matter: 0x12, 0x34 gives 0x1234.
    return (uint16_t)(p.address[index] << 8 | p.address[index + 1]);
}
inline void far_put16(FarPtr p, uint16_t index, uint16_t value) { memcpy(p.address + 2u * index, &value, 2); }
inline void far_fill16_within(FarPtr p, uint16_t index, uint16_t count, uint16_t value)
{
    for (uint16_t i = 0; i < count; ++i)
        far_put16(p, (uint16_t)(index + i), value);
}
inline void far_copy_in(FarPtr dst, const void *src, uint16_t count) { memcpy(dst.address, src, count); }
inline void far_copy_out(void *dst, FarPtr src, uint16_t count) { memcpy(dst, src.address, count); }
inline void far_fill(FarPtr dst, uint8_t value, uint16_t count) { memset(dst.address, value, count); }
