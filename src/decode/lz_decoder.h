// lz_decoder.h -- the decoder of methods 1, 2 and 3: LZ77 over a 26624-byte window,
// coded in blocks of canonical Huffman codes.
//
// It decodes the member of member_input, in memory the caller supplies, and hands
// every block to the caller's sink. It prints nothing and allocates nothing: a bad
// table is its result.
#pragma once
#include <stdint.h>

#include "decode/lz_format.h"
#include "decode/member_input.h"
#include "decode/member_sink.h"

// Decodes member_input's compressed member in the caller's window (lz_window_size
// bytes) and code tables (symbol_table and small_table of code_tables.h, far blocks
// of symbol_table_bytes and small_table_bytes) with a given symbol loop (tests
// compare the loops of the build); false after a bad table (the member's bytes since
// the last full window are then not written).
bool decode_lz_member_with(uint8_t *window, const MemberSink &sink, bool (*symbol_loop)());

// The member being decoded: its window and its sink.
extern uint8_t *lz_window;
extern const MemberSink *lz_sink;
extern uint16_t block_remaining;  // main symbols left in the current block

// The same with the build's loop, called directly (a loop passed by pointer costs
// the 16-bit programs bytes).
bool decode_lz_member(uint8_t *window, const MemberSink &sink);

// The symbol loops: they rebuild the member in lz_window from a started bit
// reader, flush every full window and the last partial one, and are false after a
// bad table. decode_lz_symbols is the build's choice.
bool decode_lz_symbols();
// The build's fastest loop, for a program that can spend the code bytes it takes
// (the full program; on DOS the compact one keeps the smaller portable loop).
bool decode_lz_symbols_fast();
// The loop as the format tells it, a call per symbol (tests compare the others with it).
bool decode_lz_reference();
// The loop of the compact program on DOS and of garbled members, with the bit reader
// in registers.
bool decode_lz_portable();
// The same loop taking a plain stream's bytes from its buffer two at a time (the
// full program on DOS).
bool decode_lz_quick();
// The host build's loop with a wide bit buffer (host only; same observable effects).
bool decode_lz_wide();
// The same loop without the instructions it picks by processor (tests compare it).
bool decode_lz_wide_plain();
// The same with one of its two fast loops for every block, whatever the block's
// code (tests compare them).
bool decode_lz_wide_literal_runs();
bool decode_lz_wide_mixed();

// Reads a block's header and its three codes; false after a bad table (or, for
// damaged data, when only the zero fill past the data is left to read them from).
bool start_block();
// Hands the full window to the sink; remaining already counts the whole match.
void flush_lz_window(int32_t remaining);
// The next main symbol (0-509), reading a new block's codes first when the block is
// used up; bad_symbol after a bad table.
uint16_t next_symbol();
// The next match distance v (the source is v + 1 bytes back), or -1 after damage.
int32_t next_distance();
// Clears the caller's code tables and starts the bit reader.
void begin_lz_decoding(uint8_t *window, const MemberSink &sink);

// The window index v + 1 bytes behind position, for any v up to 65535.
inline uint16_t match_source(uint16_t position, uint32_t v)
{
    uint32_t back = v + 1u;
    if (back > lz_window_size)
        back %= lz_window_size;  // only damaged data reaches this far
    return (uint16_t)(position >= back ? position - back : position + lz_window_size - back);
}
