// lz_portable_decoder.cpp -- the symbol loop of the compact program on DOS (and of
// garbled members on the host): the loop of lz_symbol_loop.h over a reader that
// fetches each byte as bit_input.h does, the plain stream's case inline.
#include "decode/lz_symbol_loop.h"

namespace {

// The bit reader of bit_input.h in a register: the next avail bits (16 to 24: the
// look-ahead, then the held bits) from bit 31 down, zeros below them. A byte is
// fetched exactly when the portable reader fetches one, when fewer than 16 are left.
struct HeldBits {
    uint32_t bits;
    uint16_t avail;

    void load()
    {
        bits = (uint32_t)bit_buffer << 16 | (uint32_t)held_bits << 8;
        avail = (uint16_t)(16 + held_count);
    }
    void store() const
    {
        bit_buffer = (uint16_t)(bits >> 16);
        held_bits = (uint8_t)(bits >> 8);
        held_count = (uint8_t)(avail - 16);
    }
    // Nothing is fetched ahead of the portable reader.
    void close() {}
    void open() {}
    uint16_t peek() const { return (uint16_t)(bits >> 16); }
    // Inline at each use: a call would keep the bits in memory.
    __attribute__((always_inline)) void skip(uint16_t n)
    {
        bits <<= n;
        avail = (uint16_t)(avail - n);
        while (avail < 16) {
            bits |= (uint32_t)next_byte() << (24 - avail);
            avail = (uint16_t)(avail + 8);
        }
    }
    // fetch_compressed_byte with the plain stream's case inline.
    __attribute__((always_inline)) static uint8_t next_byte()
    {
        if (member_input.left > 0 && direct_input) {
            --member_input.left;
            return (uint8_t)stream_get(member_input.stream);
        }
        return fetch_compressed_byte();
    }
};

}  // namespace

bool decode_lz_portable() { return run_lz_symbols<HeldBits>(); }
