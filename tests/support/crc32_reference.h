// crc32_reference.h -- the CRC-32 worked out a bit at a time from its polynomial: the
// reference the table and folding forms are checked against (unit tests and fuzzing).
#pragma once
#include <cstddef>
#include <cstdint>

inline uint32_t bitwise_crc(uint32_t value, const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        value ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    }
    return value;
}
