// wide_tables.cpp -- building the wide tables of a block, and keeping the portable
// tables as the portable loop would have them.
#include "decode/wide_tables.h"

#include <string.h>

#include "decode/code_tables.h"

alignas(64) uint32_t main_entries[table_room(main_bits, main_symbols)];
alignas(64) uint32_t distance_entries[table_room(distance_bits, distance_symbols)];
alignas(64) uint32_t length_code_entries[table_room(length_code_bits, length_code_symbols)];

namespace {

// How many codes of each length a length list has, the symbols that have one, and
// whether the codes fill the code space exactly (a complete code). Symbols below
// literal_symbols (all of a small code's) are counted apart too.
struct CodeShape {
    uint16_t count[longest_code + 1];
    uint16_t low_count[longest_code + 1];  // of the symbols below literal_symbols
    uint16_t used;                         // symbols with a length
    uint16_t used_low;                     // of them below literal_symbols
    uint16_t symbols[main_symbols];        // those symbols, ascending
    uint32_t low_space;                    // the code space (of 65536) the low ones take
    bool complete;
};

void shape_of(const uint8_t *lengths, uint16_t symbol_count, CodeShape &shape)
{
    // Unused symbols come in runs: eight lengths of 0 at a time are passed over.
    // Two counters per length, for each side of literal_symbols, keep the
    // increments of equal lengths apart.
    uint16_t counts[4][longest_code + 1] = {};
    uint16_t used = 0;
    uint16_t s = 0;
    auto take = [&](uint16_t symbol, uint32_t lane) {
        uint8_t length = lengths[symbol];
        shape.symbols[used] = symbol;
        used = (uint16_t)(used + (length != 0));
        ++counts[lane][length];
    };
    static_assert(literal_symbols % 8 == 0, "the groups of eight meet at literal_symbols");
    for (; s + 8u <= symbol_count; s = (uint16_t)(s + 8)) {
        if (s == literal_symbols)
            shape.used_low = used;
        uint64_t eight;
        memcpy(&eight, lengths + s, 8);
        if (eight == 0)
            continue;
        uint32_t high = s < literal_symbols ? 0 : 2;
        for (uint16_t j = 0; j < 8; ++j)
            take((uint16_t)(s + j), high + (j & 1));
    }
    for (; s < symbol_count; ++s)
        take(s, s < literal_symbols ? 0 : 2);
    shape.used = used;
    if (symbol_count <= literal_symbols)
        shape.used_low = used;
    uint32_t sum = 0, low_sum = 0;
    for (uint32_t l = 1; l <= longest_code; ++l) {
        shape.low_count[l] = (uint16_t)(counts[0][l] + counts[1][l]);
        shape.count[l] = (uint16_t)(shape.low_count[l] + counts[2][l] + counts[3][l]);
        sum += (uint32_t)shape.count[l] << (longest_code - l);
        low_sum += (uint32_t)shape.low_count[l] << (longest_code - l);
    }
    shape.count[0] = shape.low_count[0] = 0;
    shape.low_space = low_sum;
    shape.complete = sum == 1u << longest_code;
}

inline void fill_entries(uint32_t *to, uint32_t entry, uint32_t n)
{
    if (n >= 4) {
        uint32_t four[4] = {entry, entry, entry, entry};
        for (uint32_t j = 0; j < n; j += 4)
            memcpy(to + j, four, sizeof four);
    } else {
        for (uint32_t j = 0; j < n; ++j)
            to[j] = entry;
    }
}

// The entries of a complete canonical code; leaf(s, length) gives a symbol's entry.
template <class Leaf>
void build_wide_table(const uint8_t *lengths, const CodeShape &shape, uint32_t primary, uint32_t *entries, Leaf leaf)
{
    // The symbols in code order: by length, then by symbol.
    uint16_t order[main_symbols];
    uint16_t first[longest_code + 2];
    first[1] = 0;
    for (uint32_t l = 1; l <= longest_code; ++l)
        first[l + 1] = (uint16_t)(first[l] + shape.count[l]);
    uint16_t used = first[longest_code + 1];
    // The symbols on either side of literal_symbols go in turn, so that the places
    // of equal lengths are two chains rather than one.
    uint16_t low_place[longest_code + 1], high_place[longest_code + 1];
    for (uint32_t l = 1; l <= longest_code; ++l) {
        low_place[l] = first[l];
        high_place[l] = (uint16_t)(first[l] + shape.low_count[l]);
    }
    const uint16_t *low = shape.symbols, *high = shape.symbols + shape.used_low;
    uint16_t low_n = shape.used_low, high_n = (uint16_t)(shape.used - shape.used_low);
    uint16_t k = 0;
    for (; k < low_n && k < high_n; ++k) {
        uint16_t a = low[k], b = high[k];
        order[low_place[lengths[a]]++] = a;
        order[high_place[lengths[b]]++] = b;
    }
    for (; k < low_n; ++k)
        order[low_place[lengths[low[k]]]++] = low[k];
    for (; k < high_n; ++k)
        order[high_place[lengths[high[k]]]++] = high[k];

    // Codes up to the primary width: runs of equal entries, in index order.
    uint32_t index = 0;
    uint32_t last_short = primary < longest_code ? primary : longest_code;
    for (uint32_t l = 1; l <= last_short; ++l) {
        uint32_t span = 1u << (primary - l);
        for (uint16_t i = first[l]; i < first[l + 1]; ++i) {
            fill_entries(entries + index, leaf(order[i], l), span);
            index += span;
        }
    }
    if (index == 1u << primary)
        return;

    // Longer codes: one subtable per primary prefix, as deep as its longest code.
    uint32_t code = index;  // the next code, at length primary
    uint32_t previous_length = primary, next_free = 1u << primary;
    uint32_t open_prefix = ~0u, sub_offset = 0, sub_bits = 0;
    for (uint16_t i = first[primary + 1]; i < used; ++i) {
        uint16_t s = order[i];
        uint32_t length = lengths[s];
        code <<= length - previous_length;
        previous_length = length;
        uint32_t prefix = code >> (length - primary);
        if (prefix != open_prefix) {
            // The codes under a prefix follow one another; the last is the longest.
            uint32_t longest = length, c = code, l = length;
            for (uint16_t k = (uint16_t)(i + 1); k < used; ++k) {
                uint32_t lk = lengths[order[k]];
                c = (c + 1) << (lk - l);
                l = lk;
                if (c >> (lk - primary) != prefix)
                    break;
                longest = lk;
            }
            open_prefix = prefix;
            sub_bits = longest - primary;
            sub_offset = next_free;
            next_free += 1u << sub_bits;
            entries[prefix] = sub_offset << 16 | subtable_flag | sub_bits << 8;
        }
        uint32_t tail = length - primary;
        uint32_t start = (code & ((1u << tail) - 1)) << (sub_bits - tail);
        fill_entries(entries + sub_offset + start, leaf(s, length), 1u << (sub_bits - tail));
        ++code;
    }
}

// ---- the portable tables, kept up to date only where damaged data can see them ----

// A portable table's state: as it stands in far memory, or still to be built from a
// complete code's lengths or from the one-symbol form.
struct PendingTable {
    enum State : uint8_t { built, from_lengths, from_single } state;
    uint16_t symbol_count;
    uint16_t only;
    uint8_t lengths[main_symbols];
};
PendingTable pending_main, pending_small;

// What the portable builds write and nothing reads: the tree roots while the nodes of
// a complete code are written, nodes while a deferred table is built.
uint16_t scratch_cells[main_table_size];
TreeNodes scratch_nodes;

FarPtr scratch_table()
{
    FarPtr table = far_null();
    table.address = reinterpret_cast<uint8_t *>(scratch_cells);
    return table;
}

// Brings a portable table up to date. Its tree nodes were written when its code
// was read (take_code), and may have changed since: the build writes scratch nodes.
void build_pending(PendingTable &pending, FarPtr table, uint16_t table_bits, uint16_t table_size)
{
    if (pending.state == PendingTable::from_single) {
        for (uint16_t i = 0; i < table_size; ++i)
            far_put16(table, i, pending.only);
    } else if (pending.state == PendingTable::from_lengths) {
        build_code_table(pending.symbol_count, pending.lengths, table_bits, table, table_size, scratch_nodes);
    }
    pending.state = PendingTable::built;
}

// A code read into lengths (or its one symbol): the wide table when the code is
// complete or a single symbol, the portable table built as the portable loop builds
// it otherwise. False for a bad table.
//
// A complete code reads nothing it has not written itself, so its portable table can
// wait until damaged data needs it; the tree nodes, which outlive the member, are
// written at once, exactly as the portable build writes them (its roots go to
// scratch).
template <uint32_t Primary, class Leaf>
bool take_code(LengthList list, uint16_t only, const uint8_t *lengths, uint16_t symbol_count, PendingTable &pending,
               FarPtr table, uint16_t table_bits, uint16_t table_size, uint32_t *entries, Leaf leaf, TableMode &mode,
               uint32_t &low_space)
{
    mode = wide_table;
    low_space = 0;
    if (list == LengthList::single) {
        low_space = only < literal_symbols ? 1u << longest_code : 0;
        pending.state = PendingTable::from_single;
        pending.only = only;
        fill_entries(entries, leaf(only, 0), 1u << Primary);
        return true;
    }
    CodeShape shape;
    shape_of(lengths, symbol_count, shape);
    if (shape.complete) {
        low_space = shape.low_space;
        bool deep = false;
        for (uint16_t l = (uint16_t)(table_bits + 1); l <= longest_code; ++l)
            deep = deep || shape.count[l] != 0;
        if (deep)
            build_code_table(symbol_count, lengths, table_bits, scratch_table(), table_size, code_tree, true);
        pending.state = PendingTable::from_lengths;
        pending.symbol_count = symbol_count;
        memcpy(pending.lengths, lengths, symbol_count);
        build_wide_table(lengths, shape, Primary, entries, leaf);
        return true;
    }
    build_pending(pending, table, table_bits, table_size);
    mode = portable_table;
    return build_code_table(symbol_count, lengths, table_bits, table, table_size, code_tree);
}

}  // namespace

bool take_length_code(LengthList list, uint16_t only, TableMode &mode)
{
    uint32_t unused;
    return take_code<length_code_bits>(list, only, small_lengths, length_code_symbols, pending_small, small_table,
                                       small_table_bits, small_table_size, length_code_entries, LengthCodeLeaf{}, mode,
                                       unused);
}

bool take_main_code(LengthList list, uint16_t only, TableMode &mode, uint32_t &literal_space)
{
    return take_code<main_bits>(list, only, symbol_lengths, main_symbols, pending_main, symbol_table, main_table_bits,
                                main_table_size, main_entries, MainLeaf{}, mode, literal_space);
}

bool take_distance_code(LengthList list, uint16_t only, TableMode &mode)
{
    uint32_t unused;
    return take_code<distance_bits>(list, only, small_lengths, distance_symbols, pending_small, small_table,
                                    small_table_bits, small_table_size, distance_entries, DistanceLeaf{}, mode, unused);
}

void reset_pending_tables()
{
    // begin_lz_decoding has zero-filled both portable tables.
    pending_main.state = PendingTable::built;
    pending_small.state = PendingTable::built;
}
