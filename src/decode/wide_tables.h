// wide_tables.h -- the host's two-level code tables: entries that hold a code's
// symbol (or match length, or distance base) and its length together, so that one
// lookup decodes a code and tells how many bits to take off.
//
// Entries: bits 0-4 the bits a code takes (bits 5-7 are 0), bits 16-31 its value.
// Main entries flag literals (the value is the byte) apart from matches (the value
// is the length); distance entries hold the value's base, their bit count includes
// the extra bits, and bits 8-12 say how many of those there are. A
// subtable's entry in the primary table has the subtable flag, the subtable's
// offset as its value and its index bits in bits 8-12; the subtable's own entries
// hold the whole code length.
#pragma once
#include <stdint.h>

#include "decode/code_reading.h"
#include "decode/lz_format.h"

constexpr uint32_t literal_flag = 0x4000;
constexpr uint32_t subtable_flag = 0x8000;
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
// A distance value from its entry and the bit buffer as it was before the code.
inline uint32_t distance_of(uint32_t entry, uint64_t before)
{
    uint32_t extra = (entry >> 8) & 0x1F;
    uint32_t bits = (uint32_t)((before >> 1) >> (63 - code_bits(entry)));  // code and extra bits
    return entry_value(entry) + (bits & ((1u << extra) - 1));
}

// The entries of the three codes, from symbol and code length.
struct MainLeaf {
    uint32_t operator()(uint16_t s, uint32_t length) const
    {
        return s < literal_symbols ? (uint32_t)s << 16 | literal_flag | length
                                   : (uint32_t)(s - match_length_bias) << 16 | length;
    }
};
struct DistanceLeaf {
    uint32_t operator()(uint16_t code, uint32_t length) const
    {
        uint32_t extra = code == 0 ? 0 : code - 1u;
        uint32_t base = code == 0 ? 0 : 1u << extra;
        return base << 16 | extra << 8 | (length + extra);
    }
};
struct PlainLeaf {
    uint32_t operator()(uint16_t s, uint32_t length) const { return (uint32_t)s << 16 | length; }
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
bool take_main_code(LengthList list, uint16_t only, TableMode &mode);
bool take_distance_code(LengthList list, uint16_t only, TableMode &mode);
// At the start of a member: the portable tables are as begin_lz_decoding left them.
void reset_pending_tables();
