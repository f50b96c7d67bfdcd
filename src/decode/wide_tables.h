// wide_tables.h -- the host's two-level code tables: entries that hold a code's
// symbol (or match length, or distance base) and its length together, so that one
// lookup decodes a code and tells how many bits to take off.
//
// Entries: bits 0-4 the bits a code takes (bit 5 is 0: a shift by the entry's low six
// bits takes the code off), bits 16-31 its value. Main entries of matches have the
// match flag and the length as value; those of literals the byte in bits 8-15 and
// 1, the bytes they write, as value. Distance entries hold the value's base plus
// one, their bit count includes the extra bits, and bits 8-12 say how many of
// those there are. A subtable's entry in the primary table has the subtable flag,
// the subtable's offset as its value and its index bits in bits 8-12; the
// subtable's own entries hold the whole code length.
#pragma once
#include <stdint.h>

#include "decode/code_reading.h"
#include "decode/lz_format.h"

constexpr uint32_t match_flag = 0x40;
constexpr uint32_t subtable_flag = 0x80;
constexpr uint32_t main_bits = 11;
constexpr uint32_t distance_bits = 8;
constexpr uint32_t length_code_bits = 7;
// Every code longer than the primary index needs at most one subtable of its own.
constexpr uint32_t table_room(uint32_t primary, uint32_t symbols)
{
    return (1u << primary) + symbols * (1u << (longest_code - primary));
}
extern uint32_t main_entries[table_room(main_bits, main_symbols)];
extern uint32_t distance_entries[table_room(distance_bits, distance_symbols)];
extern uint32_t length_code_entries[table_room(length_code_bits, length_code_symbols)];

inline uint32_t code_bits(uint32_t entry) { return entry & 0x1F; }
inline uint32_t entry_value(uint32_t entry) { return entry >> 16; }
inline uint32_t literal_of(uint32_t entry) { return (entry >> 8) & 0xFF; }
// The value of an entry's extra bits, from the bit buffer as it was before the
// code: the code and its extra bits are the buffer's top bits, the extra bits their
// low end.
inline uint32_t extra_bits_of(uint32_t entry, uint64_t before)
{
    uint32_t extra = (entry >> 8) & 0x1F;
    uint32_t bits = (uint32_t)(before >> ((64 - entry) & 63));  // no bits at all: the mask below gives 0
    return bits & ((1u << extra) - 1);
}
// How far back a match's source is: the distance value plus one.
inline uint32_t distance_back(uint32_t entry, uint64_t before)
{
    return entry_value(entry) + extra_bits_of(entry, before);
}

// The entries of the three codes, from symbol and code length.
constexpr uint32_t main_leaf_of(uint16_t s)
{
    return s < literal_symbols ? 1u << 16 | (uint32_t)s << 8 : (uint32_t)(s - match_length_bias) << 16 | match_flag;
}
// The main entries but for the length, a table built by the compiler.
struct MainLeaves {
    uint32_t of[main_symbols];
    constexpr MainLeaves() : of()
    {
        for (uint16_t s = 0; s < main_symbols; ++s)
            of[s] = main_leaf_of(s);
    }
};
inline constexpr MainLeaves main_leaves;
struct MainLeaf {
    uint32_t operator()(uint16_t s, uint32_t length) const { return main_leaves.of[s] | length; }
};
struct DistanceLeaf {
    uint32_t operator()(uint16_t code, uint32_t length) const
    {
        uint32_t extra = code == 0 ? 0 : code - 1u;
        uint32_t back = (code == 0 ? 0 : 1u << extra) + 1;
        return back << 16 | extra << 8 | (length + extra);
    }
};
// The code-length code's: the length its run writes as value (0 for zeros), the
// run's least count in bits 24-31 and its extra bits as a distance's.
struct LengthCodeLeaf {
    uint32_t operator()(uint16_t code, uint32_t length) const
    {
        uint32_t extra = code == 1 ? 4 : code == 2 ? 9 : 0;
        uint32_t run = code == 1 ? 3 : code == 2 ? 20 : 1;
        uint32_t value = code > 2 ? code - 2u : 0;
        return run << 24 | value << 16 | extra << 8 | (length + extra);
    }
};

// The entry for the next code of a table, from the top of the bit buffer (at least
// 16 valid bits).
template <uint32_t Primary>
inline uint32_t look_up(const uint32_t *entries, uint64_t buffer)
{
    uint32_t entry = entries[buffer >> (64 - Primary)];
    if (__builtin_expect((entry & subtable_flag) != 0, 0)) {
        uint32_t sub_bits = (entry >> 8) & 0x1F;
        entry = entries[entry_value(entry) + (uint32_t)((buffer << Primary) >> (64 - sub_bits))];
    }
    return entry;
}

// Which table a code decodes through: the wide one, or (for a damaged, incomplete
// code) the portable table and its tree walk.
enum TableMode : uint8_t { wide_table, portable_table };

// The code-length code, the main code and the distance code of a block, once their
// lengths are read (list, or the one symbol only): the wide table when the code is
// complete or a single symbol, the portable table built as the portable loop builds
// it otherwise. False for a bad table.
bool take_length_code(LengthList list, uint16_t only, TableMode &mode);
// The main code's also gives the code space (of 65536) its literals take, about
// their share of the block's symbols (0 for a damaged code).
bool take_main_code(LengthList list, uint16_t only, TableMode &mode, uint32_t &literal_space);
bool take_distance_code(LengthList list, uint16_t only, TableMode &mode);
// At the start of a member: the portable tables are as begin_lz_decoding left them.
void reset_pending_tables();
