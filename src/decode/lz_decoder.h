// lz_decoder.h -- the decoder of methods 1, 2 and 3: LZ77 over a 26624-byte window,
// coded in blocks of canonical Huffman codes.
#pragma once
#include <stdint.h>

#include "decode/lz_format.h"

extern uint8_t *lz_window;        // lz_window_size bytes of near memory, per member
extern uint16_t block_remaining;  // main symbols left in the current block

// Decodes the current compressed member into write_member_data. Returns normally
// after success and after a bad table ("Bad file data, ").
void decode_lz_member();
// The same with a given symbol loop (tests compare the loops of the build).
void decode_lz_member_with(bool (*symbol_loop)());

// The symbol loops: they rebuild the member in lz_window from a started bit
// reader, flush every full window and the last partial one, and are false after a
// bad table (nothing reported yet). decode_lz_symbols is the build's choice.
bool decode_lz_portable();
bool decode_lz_symbols();
// The host build's loop with a wide bit buffer (host only; same observable effects).
bool decode_lz_wide();
// The same loop without the instructions it picks by processor (tests compare it).
bool decode_lz_wide_plain();

// The next main symbol (0-509), reading a new block's codes first when the block is
// used up; bad_symbol after a bad table.
uint16_t next_symbol();
// The next match distance v (the source is v + 1 bytes back), or -1 after damage.
int32_t next_distance();
void begin_lz_decoding();
void end_lz_decoding();

// The window index v + 1 bytes behind position, for any v up to 65535.
inline uint16_t match_source(uint16_t position, uint32_t v)
{
    uint32_t back = v + 1u;
    if (back > lz_window_size)
        back %= lz_window_size;  // only damaged data reaches this far
    return (uint16_t)(position >= back ? position - back : position + lz_window_size - back);
}
