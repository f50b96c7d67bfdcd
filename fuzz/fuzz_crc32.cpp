// fuzz_crc32.cpp -- libFuzzer target: every CRC-32 form the processor has, and
// crc32_continue, against a bit-at-a-time reference, over the input cut into pieces
// at any alignment.
//
// Input: 1 byte (low 6 bits: the data's offset from a 64-byte boundary; high 2 bits:
// pieces less one), 4 bytes of preset, 2 bytes (little-endian) per piece but the last
// (its length; the last takes the rest), then the data. The data is copied to the end
// of an allocation of its own, the bytes before it poisoned, so that a read outside it
// is reported.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "decode/crc32.h"
#include "decode/crc32_forms.h"
#include "crc32_reference.h"

namespace {

uint32_t read_le(const uint8_t *p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(p[i]) << (8 * i);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    if (size < 5)
        return 0;
    const uint32_t offset = input[0] & 63, pieces = (input[0] >> 6) + 1;
    const uint32_t preset = read_le(input + 1, 4);
    size_t at = 5;
    uint32_t lengths[4] = {};
    for (uint32_t i = 0; i + 1 < pieces && at + 2 <= size; ++i, at += 2)
        lengths[i] = read_le(input + at, 2);
    const uint8_t *data = input + at;
    const size_t count = size - at;

    void *block = nullptr;
    if (posix_memalign(&block, 64, offset + count) != 0)
        abort();
    uint8_t *copy = static_cast<uint8_t *>(block) + offset;
    memcpy(copy, data, count);
    ASAN_POISON_MEMORY_REGION(block, offset);

    const uint32_t expected = bitwise_crc(preset, copy, count);
    for (uint16_t f = 0; f <= crc32_form_count; ++f) {
        // The forms, then crc32_continue as the programs call it.
        Crc32Fold fold = nullptr;
        if (f < crc32_form_count) {
            if (!crc32_forms[f].processor_has())
                continue;
            fold = crc32_forms[f].fold;
        }
        uint32_t value = preset;
        size_t done = 0;
        for (uint32_t i = 0; i < pieces; ++i) {
            size_t piece = i + 1 < pieces && lengths[i] < count - done ? lengths[i] : count - done;
            value = fold != nullptr ? fold(value, copy + done, uint32_t(piece))
                                    : crc32_continue(value, copy + done, uint32_t(piece));
            done += piece;
        }
        if (value != expected)
            abort();
    }

    ASAN_UNPOISON_MEMORY_REGION(block, offset);
    free(block);
    return 0;
}
