// crc32_update_wide.cpp -- the host's crc32_continue: the fastest form the processor
// has, chosen at the first call; the table forms every processor has.
//
// The tables (crc32_forms.h) are computed by the compiler, so crc32_continue needs no
// start-up and no shared state.
#include <string.h>

#include "decode/crc32.h"
#include "decode/crc32_forms.h"

namespace {

inline uint32_t load32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;  // the host is little-endian
}

bool every_processor() { return true; }

uint32_t choose_then_fold(uint32_t value, const uint8_t *bytes, uint32_t count);

// The form crc32_continue runs: at first the one that chooses, then the fastest.
// Threads that choose at once store the same pointer.
Crc32Fold chosen_fold = choose_then_fold;

uint32_t choose_then_fold(uint32_t value, const uint8_t *bytes, uint32_t count)
{
    Crc32Fold fastest = crc32_forms[0].fold;
    for (uint16_t i = 0; i < crc32_form_count; ++i)
        if (crc32_forms[i].processor_has())
            fastest = crc32_forms[i].fold;
    __atomic_store_n(&chosen_fold, fastest, __ATOMIC_RELAXED);
    return fastest(value, bytes, count);
}

}  // namespace

const Crc32Form crc32_forms[] = {
    {"table", crc32_by_table, every_processor},
    {"sliced_tables", crc32_by_sliced_tables, every_processor},
#if defined(__x86_64__)
    {"folding_128", crc32_by_folding_128, processor_has_folding_128},
    {"folding_128_avx", crc32_by_folding_128_avx, processor_has_folding_128_avx},
    {"folding_256", crc32_by_folding_256, processor_has_folding_256},
    {"folding_512", crc32_by_folding_512, processor_has_folding_512},
#endif
};
const uint16_t crc32_form_count = sizeof crc32_forms / sizeof crc32_forms[0];

uint32_t crc32_by_table(uint32_t value, const uint8_t *bytes, uint32_t count)
{
    for (; count != 0; --count)
        value = (value >> 8) ^ crc32_sliced.entry[0][(value ^ *bytes++) & 0xFFu];
    return value;
}

uint32_t crc32_by_sliced_tables(uint32_t value, const uint8_t *p, uint32_t count)
{
    const auto &s = crc32_sliced.entry;
    for (; count >= 16; count -= 16, p += 16) {
        uint32_t a = load32(p) ^ value, b = load32(p + 4), c = load32(p + 8), d = load32(p + 12);
        value = s[15][a & 0xFF] ^ s[14][(a >> 8) & 0xFF] ^ s[13][(a >> 16) & 0xFF] ^ s[12][a >> 24] ^
                s[11][b & 0xFF] ^ s[10][(b >> 8) & 0xFF] ^ s[9][(b >> 16) & 0xFF] ^ s[8][b >> 24] ^
                s[7][c & 0xFF] ^ s[6][(c >> 8) & 0xFF] ^ s[5][(c >> 16) & 0xFF] ^ s[4][c >> 24] ^
                s[3][d & 0xFF] ^ s[2][(d >> 8) & 0xFF] ^ s[1][(d >> 16) & 0xFF] ^ s[0][d >> 24];
    }
    return crc32_by_table(value, p, count);
}

uint32_t crc32_continue(uint32_t value, const void *buffer, uint32_t count)
{
    return __atomic_load_n(&chosen_fold, __ATOMIC_RELAXED)(value, static_cast<const uint8_t *>(buffer), count);
}

void crc32_update(const void *buffer, uint16_t count) { crc_register = crc32_continue(crc_register, buffer, count); }
