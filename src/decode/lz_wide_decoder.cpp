// lz_wide_decoder.cpp -- the host build's symbol loop: the same decoding as the
// portable loop, bit for bit and call for call, with a 64-bit bit buffer filled from
// the stream in blocks, two-level tables holding symbol and length together, and
// the window kept behind its history so that matches copy in words.
//
// What stays observable is kept exact: the bytes and calls that reach the sink, and
// header.compressed_size, which counts the
// bytes the portable reader would have fetched by then (two beyond the last bit
// used). Bytes read ahead are given back to the stream at the end. Garbled members
// decrypt byte by byte through the portable loop.
//
// Complete codes, the only kind valid data has, are decoded from the wide tables
// alone. The portable tables are then brought up to date only when damaged data
// needs them (an incomplete code decodes through them, and its build starts from
// what the earlier blocks left); the tree nodes, which outlive the member, are
// written at once, exactly as build_code_table writes them.
#include <string.h>

#include "archive/current_header.h"
#include "decode/bit_input.h"
#include "decode/code_reading.h"
#include "decode/code_tables.h"
#include "decode/lz_decoder.h"

namespace {

constexpr uint16_t input_block = 32768;
// Zeros put after the member's last byte at once: enough look-ahead for its end.
constexpr uint32_t zero_tail = 64;
constexpr uint32_t window = lz_window_size;
// The window being filled follows the previous one, so that a match source is
// always behind it in one piece: the windows fill the slots one after another, and
// only after the last is the last window copied to the first slot. The slack takes
// a match that runs past the window end and the copies' overshoot.
constexpr uint32_t slack = 2 * longest_match;
constexpr uint32_t slots = 4;
alignas(64) uint8_t output[slots * window + slack];
bool history_written;  // the first slot holds bytes since it was cleared
alignas(64) uint8_t input[input_block + zero_tail + 64];

inline uint64_t load_big_endian64(const uint8_t *p)
{
    uint64_t word;
    memcpy(&word, p, 8);
    return __builtin_bswap64(word);
}

struct WideBits {
    uint64_t buffer;       // the next bits, earliest at bit 63
    uint32_t count;        // valid bits in buffer; the bits below are the stream's or 0
    const uint8_t *next;   // next input byte not in buffer
    const uint8_t *end;
    uint64_t base;         // member byte index of input[0]
    int32_t member_left;   // member bytes not yet read from the stream
    uint32_t delivered;    // bytes the stream actually gave

    void load_input()
    {
        size_t keep = (size_t)(end - next);
        memmove(input, next, keep);
        base += (uint64_t)(next - input);
        next = input;
        uint8_t *to = input + keep;
        if (member_left > 0) {
            uint16_t want = member_left < (int32_t)input_block ? (uint16_t)member_left : input_block;
            uint16_t got = stream_read(archive_file, to, want);
            delivered += got;
            memset(to + got, 0xFF, want - got);  // past the end of the file, as stream_get's -1
            member_left -= want;
            end = to + want;
            if (member_left == 0) {
                memset(to + want, 0, zero_tail);  // what the portable reader supplies next
                end += zero_tail;
            }
        } else {
            memset(to, 0, input_block);
            end = to + input_block;
        }
    }
    void refill_slowly()
    {
        while (count < 56) {
            if (next == end)
                load_input();
            buffer |= (uint64_t)*next++ << (56 - count);
            count += 8;
        }
    }
    // At least 56 valid bits afterwards.
    inline void refill()
    {
        if (end - next >= 8) {
            buffer |= load_big_endian64(next) >> count;
            next += (63 - count) >> 3;
            count |= 56;
        } else {
            refill_slowly();
        }
    }
    inline void drop(uint32_t n)
    {
        buffer <<= n;
        count -= n;
    }
    uint64_t consumed() const { return (base + (uint64_t)(next - input)) * 8 - count; }

    // The look-ahead interface of code_reading.h.
    uint16_t peek()
    {
        if (count < 16)
            refill();
        return (uint16_t)(buffer >> 48);
    }
    void skip(uint16_t n)
    {
        if (count < n)
            refill();
        drop(n);
    }
    uint16_t take(uint16_t n)
    {
        if (n == 0)
            return 0;
        if (count < n)
            refill();
        uint16_t value = (uint16_t)(buffer >> (64 - n));
        drop(n);
        return value;
    }
};

// ---- the wide tables ----
//
// Entries: bits 0-4 the bits a code takes (bits 5-7 are 0), bits 16-31 its value.
// Main entries flag literals (the value is the byte) apart from matches (the value
// is the length); distance entries hold the value's base, their bit count includes
// the extra bits, and bits 8-12 say how many of those there are. A
// subtable's entry in the primary table has the subtable flag, the subtable's
// offset as its value and its index bits in bits 8-12; the subtable's own entries
// hold the whole code length.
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
alignas(64) uint32_t main_entries[table_room(main_bits, main_symbols)];
alignas(64) uint32_t distance_entries[table_room(distance_bits, distance_symbols)];
alignas(64) uint32_t length_code_entries[table_room(length_code_bits, length_code_symbols)];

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

// How many codes of each length a length list has, the symbols that have one, and
// whether the codes fill the code space exactly (a complete code).
struct CodeShape {
    uint16_t count[longest_code + 1];
    uint16_t used;                   // symbols with a length
    uint16_t symbols[main_symbols];  // those symbols, ascending
    bool complete;
};

void shape_of(const uint8_t *lengths, uint16_t symbol_count, CodeShape &shape)
{
    // Unused symbols come in runs: eight lengths of 0 at a time are passed over.
    // Four counters per length keep the increments of equal lengths apart.
    uint16_t counts[4][longest_code + 1] = {};
    uint16_t used = 0;
    uint16_t s = 0;
    auto take = [&](uint16_t symbol, uint32_t lane) {
        uint8_t length = lengths[symbol];
        shape.symbols[used] = symbol;
        used = (uint16_t)(used + (length != 0));
        ++counts[lane][length];
    };
    for (; s + 8u <= symbol_count; s = (uint16_t)(s + 8)) {
        uint64_t eight;
        memcpy(&eight, lengths + s, 8);
        if (eight == 0)
            continue;
        for (uint16_t j = 0; j < 8; ++j)
            take((uint16_t)(s + j), j & 3);
    }
    for (; s < symbol_count; ++s)
        take(s, 0);
    shape.used = used;
    uint32_t sum = 0;
    for (uint32_t l = 1; l <= longest_code; ++l) {
        shape.count[l] = (uint16_t)(counts[0][l] + counts[1][l] + counts[2][l] + counts[3][l]);
        sum += (uint32_t)shape.count[l] << (longest_code - l);
    }
    shape.count[0] = 0;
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
    uint16_t place[longest_code + 1];
    memcpy(place, first, sizeof place);
    for (uint16_t k = 0; k < shape.used; ++k) {
        uint16_t s = shape.symbols[k];
        order[place[lengths[s]]++] = s;
    }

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
uint16_t saved_left[tree_nodes], saved_right[tree_nodes];

// What build_code_table does to the tree nodes for a complete code: the same nodes,
// the same children, in the same order. A complete code reads nothing it has not
// written itself, so the table part can wait; its roots are kept aside here.
void make_portable_trees(uint16_t symbol_count, const uint8_t *lengths, uint16_t table_bits, const CodeShape &shape)
{
    uint16_t start[longest_code + 2];
    start[1] = 0;
    for (uint16_t i = 1; i <= longest_code; ++i)
        start[i + 1] = (uint16_t)(start[i] + (shape.count[i] << (longest_code - i)));
    uint16_t shift = (uint16_t)(longest_code - table_bits);
    uint16_t first_root = (uint16_t)(start[table_bits + 1] >> shift);
    uint16_t table_size = (uint16_t)(1u << table_bits);
    uint16_t roots[main_table_size];  // table entries from first_root up
    for (uint16_t i = first_root; i < table_size; ++i)
        roots[i - first_root] = 0;
    uint16_t next_node = symbol_count;
    uint16_t bit_mask = (uint16_t)(1u << (15 - table_bits));
    for (uint16_t s = 0; s < symbol_count; ++s) {
        uint16_t length = lengths[s];
        if (length <= table_bits)
            continue;
        uint16_t k = start[length];
        uint16_t next = (uint16_t)(k + (1u << (longest_code - length)));
        uint16_t *cell = &roots[(k >> shift) - first_root];
        for (uint16_t step = (uint16_t)(length - table_bits); step > 0; --step) {
            uint16_t value = *cell;
            if (value == 0) {
                left_child[next_node] = 0;
                right_child[next_node] = 0;
                value = next_node++;
                *cell = value;
            }
            cell = (k & bit_mask) != 0 ? &right_child[value] : &left_child[value];
            k = (uint16_t)(k << 1);
        }
        *cell = s;
        start[length] = next;
    }
}

// Brings a portable table up to date. The nodes are already right: the build's
// node writes are undone afterwards.
void build_pending(PendingTable &pending, FarPtr table, uint16_t table_bits, uint16_t table_size)
{
    if (pending.state == PendingTable::from_single) {
        for (uint16_t i = 0; i < table_size; ++i)
            far_put16(table, i, pending.only);
    } else if (pending.state == PendingTable::from_lengths) {
        memcpy(saved_left, left_child, sizeof saved_left);
        memcpy(saved_right, right_child, sizeof saved_right);
        build_code_table(pending.symbol_count, pending.lengths, table_bits, table, table_size);  // complete: succeeds
        memcpy(left_child, saved_left, sizeof saved_left);
        memcpy(right_child, saved_right, sizeof saved_right);
    }
    pending.state = PendingTable::built;
}

// 0: wide table; 1: the portable table and its walk.
enum TableMode : uint8_t { wide_table, portable_table };

// A code read into lengths (or its one symbol): the wide table when the code is
// complete or a single symbol, the portable table built as the portable loop builds
// it otherwise. False for a bad table.
template <uint32_t Primary, class Leaf>
bool take_code(LengthList list, uint16_t only, const uint8_t *lengths, uint16_t symbol_count, PendingTable &pending,
               FarPtr table, uint16_t table_bits, uint16_t table_size, uint32_t *entries, Leaf leaf, TableMode &mode)
{
    mode = wide_table;
    if (list == LengthList::single) {
        pending.state = PendingTable::from_single;
        pending.only = only;
        fill_entries(entries, leaf(only, 0), 1u << Primary);
        return true;
    }
    CodeShape shape;
    shape_of(lengths, symbol_count, shape);
    if (shape.complete) {
        bool deep = false;
        for (uint16_t l = (uint16_t)(table_bits + 1); l <= longest_code; ++l)
            deep = deep || shape.count[l] != 0;
        if (deep)
            make_portable_trees(symbol_count, lengths, table_bits, shape);
        pending.state = PendingTable::from_lengths;
        pending.symbol_count = symbol_count;
        memcpy(pending.lengths, lengths, symbol_count);
        build_wide_table(lengths, shape, Primary, entries, leaf);
        return true;
    }
    build_pending(pending, table, table_bits, table_size);
    mode = portable_table;
    return build_code_table(symbol_count, lengths, table_bits, table, table_size);
}

// The match source, for any distance value: beyond the window it is taken modulo
// the window, as the portable loop takes it.
inline uint32_t back_of(uint32_t v)
{
    uint32_t back = v + 1;
    if (__builtin_expect(back > window, 0)) {
        back %= window;
        if (back == 0)
            back = window;
    }
    return back;
}

// A forward copy; it may write up to 31 bytes beyond the match.
inline void copy_match(uint8_t *to, uint32_t back, uint32_t length)
{
    const uint8_t *from = to - back;
    uint8_t *stop = to + length;
    if (__builtin_expect(back >= 16, 1)) {
        // Each block read lies wholly behind the bytes being written; most matches
        // take the first two blocks only.
        uint8_t block[16];
        memcpy(block, from, 16);
        memcpy(to, block, 16);
        memcpy(block, from + 16, 16);
        memcpy(to + 16, block, 16);
        to += 32;
        from += 32;
        while (to < stop) {
            memcpy(block, from, 16);
            memcpy(to, block, 16);
            to += 16;
            from += 16;
        }
    } else if (back >= 8) {
        do {
            uint64_t word;
            memcpy(&word, from, 8);
            memcpy(to, &word, 8);
            to += 8;
            from += 8;
        } while (to < stop);
    } else if (back == 1) {
        memset(to, *from, length);
    } else {
        for (uint32_t i = 0; i < length; ++i)
            to[i] = from[i];
    }
}

// The state the fast loop runs on.
struct FastState {
    uint64_t buffer;
    uint32_t count;
    uint32_t left;  // symbols left in the block
    const uint8_t *next;
    uint8_t *at;
};

// An iteration of the fast loop decodes at most a literal and one more symbol, and
// reads at most two refills' worth of input. Every symbol must start before the
// window's end and the member's: a match may run past both, as in the portable
// loop, and is flushed afterwards.
constexpr uint32_t fast_room = 1;
constexpr uint32_t fast_input = 16;

// Symbols with no checks, both codes in wide tables, while at stays below limit,
// two symbols are left in the block and next below input_limit.
__attribute__((always_inline)) inline void fast_symbols(FastState &state, uint8_t *const limit,
                                                        const uint8_t *const input_limit)
{
    uint64_t buffer = state.buffer;
    uint32_t count = state.count;  // the low 8 bits: the entries are taken off whole
    uint32_t left = state.left;
    const uint8_t *next = state.next;
    uint8_t *at = state.at;
    auto refill = [&] {
        buffer |= load_big_endian64(next) >> (count & 63);
        next += 7 - ((count >> 3) & 7);
        count |= 56;
    };
    auto drop = [&](uint32_t entry) {
        buffer <<= entry & 63;
        count -= entry;
    };
    // Each entry is looked up as soon as its bits are at the top of the buffer: a
    // refill only adds bits below them. Every path ends with a refill, so that an
    // iteration starts with 56 bits or more.
    refill();
    uint32_t entry = look_up<main_bits>(main_entries, buffer);
    do {
        drop(entry);
        --left;
        if (entry & literal_flag) {
            *at++ = (uint8_t)entry_value(entry);
            entry = look_up<main_bits>(main_entries, buffer);  // 40 bits or more
            drop(entry);
            --left;
            if (entry & literal_flag) {
                *at++ = (uint8_t)entry_value(entry);
                refill();
                entry = look_up<main_bits>(main_entries, buffer);
                continue;
            }
            refill();
        }
        // A match: its distance takes at most 31 of the 40 bits or more.
        uint32_t length = entry_value(entry);
        uint32_t d = look_up<distance_bits>(distance_entries, buffer);
        uint64_t before = buffer;
        drop(d);
        uint32_t v = distance_of(d, before);
        refill();
        entry = look_up<main_bits>(main_entries, buffer);
        copy_match(at, back_of(v), length);
        at += length;
    } while (at < limit && left >= 2 && next < input_limit);
    state.buffer = buffer;
    state.count = count & 0xFF;
    state.left = left;
    state.next = next;
    state.at = at;
}

using FastLoop = void (*)(FastState &, uint8_t *, const uint8_t *);

void fast_symbols_plain(FastState &state, uint8_t *limit, const uint8_t *input_limit)
{
    fast_symbols(state, limit, input_limit);
}

#if defined(__x86_64__)
__attribute__((target("bmi2"))) void fast_symbols_bmi2(FastState &state, uint8_t *limit, const uint8_t *input_limit)
{
    fast_symbols(state, limit, input_limit);
}
#endif

// The loop for this processor, chosen at the first member.
FastLoop fast_symbols_here()
{
#if defined(__x86_64__)
    static const FastLoop chosen = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("bmi2") ? fast_symbols_bmi2 : fast_symbols_plain;
    }();
    return chosen;
#else
    return fast_symbols_plain;
#endif
}

struct Decoder {
    FastLoop run_fast_symbols;
    WideBits bits;
    int32_t remaining;
    uint8_t *position;  // next byte of the window being filled
    uint32_t left_in_block;
    TableMode main_mode, distance_mode;
    int32_t count_at_start;
    int32_t stream_at_start;

    uint8_t *window_begin;  // the window being filled, in a slot after the first

    int32_t portable_count()
    {
        if (count_at_start <= 0)
            return count_at_start;
        uint64_t fetched = (bits.consumed() + 16 + 7) / 8 - 2;
        return fetched >= (uint64_t)count_at_start ? 0 : count_at_start - (int32_t)fetched;
    }

    // A full window: progress, the sink, then the window becomes the history and
    // what ran past its end starts the next one.
    void flush()
    {
        header.compressed_size = portable_count();
        lz_sink->progress(header.original_size - remaining);
        lz_sink->write(window_begin, lz_window_size);
        if (window_begin + window < output + slots * window) {
            window_begin += window;  // what ran past the end is in place already
            return;
        }
        uint32_t over = (uint32_t)(position - (window_begin + window));
        memcpy(output, window_begin, window);
        history_written = true;
        window_begin = output + window;
        memmove(window_begin, window_begin + (slots - 1) * window, over);
        position = window_begin + over;
    }

    bool read_block_header()
    {
        uint16_t count = bits.take(16);
        left_in_block = count == 0 ? 65536u : count;
        uint16_t only = 0;
        TableMode length_code_mode;
        LengthList list = read_small_length_list(bits, length_code_symbols, 5, 3, only);
        if (list == LengthList::bad ||
            !take_code<length_code_bits>(list, only, small_lengths, length_code_symbols, pending_small, small_table,
                                         small_table_bits, small_table_size, length_code_entries, PlainLeaf{},
                                         length_code_mode))
            return false;
        auto next_code = [&]() -> uint16_t {
            if (length_code_mode == portable_table)
                return decode_symbol(bits, small_table, small_table_bits, small_lengths, length_code_symbols);
            if (bits.count < longest_code)
                bits.refill();
            uint32_t entry = look_up<length_code_bits>(length_code_entries, bits.buffer);
            bits.drop(code_bits(entry));
            return (uint16_t)entry_value(entry);
        };
        list = read_symbol_length_list(bits, next_code, only);
        if (list == LengthList::bad ||
            !take_code<main_bits>(list, only, symbol_lengths, main_symbols, pending_main, symbol_table, main_table_bits,
                                  main_table_size, main_entries, MainLeaf{}, main_mode))
            return false;
        list = read_small_length_list(bits, distance_symbols, 5, no_special_index, only);
        return list != LengthList::bad &&
               take_code<distance_bits>(list, only, small_lengths, distance_symbols, pending_small, small_table,
                                        small_table_bits, small_table_size, distance_entries, DistanceLeaf{},
                                        distance_mode);
    }

    // The hot state lives in locals; it goes back to the members around every call
    // out (flushes, the stream, the portable tables).
    template <TableMode Main, TableMode Distance>
    bool run_block()
    {
        uint8_t *window_end;
        uint64_t buffer;
        uint32_t count, left;
        const uint8_t *next, *end;
        uint8_t *at;
        int32_t rest;
        auto save = [&] {
            bits.buffer = buffer;
            bits.count = count;
            bits.next = next;
            position = at;
            remaining = rest;
            left_in_block = left;
        };
        auto load = [&] {
            buffer = bits.buffer;
            count = bits.count;
            next = bits.next;
            end = bits.end;
            at = position;
            rest = remaining;
            left = left_in_block;
            window_end = window_begin + window;  // a flush moves the window on
        };
        load();
        auto refill_fast = [&] {
            buffer |= load_big_endian64(next) >> count;
            next += (63 - count) >> 3;
            count |= 56;
        };
        auto refill = [&] {
            if (end - next >= 8) {
                refill_fast();
            } else {
                save();
                bits.refill_slowly();
                load();
            }
        };
        auto drop = [&](uint32_t n) {
            buffer <<= n;
            count -= n;
        };
        while (left > 0 && rest > 0) {
            if constexpr (Main == wide_table && Distance == wide_table) {
                // While neither the window's end, nor the member's, nor the block's
                // can come within an iteration's first symbol, no symbol needs checks.
                uint32_t room = (uint32_t)(window_end - at);
                if ((uint32_t)rest < room)
                    room = (uint32_t)rest;
                if (room > fast_room && left >= 2 && end - next >= fast_input) {
                    FastState state{buffer, count, left, next, at};
                    run_fast_symbols(state, at + (room - fast_room), end - fast_input);
                    rest -= (int32_t)(state.at - at);
                    buffer = state.buffer;
                    count = state.count;
                    left = state.left;
                    next = state.next;
                    at = state.at;
                    if (at >= window_end) {
                        save();
                        flush();
                        load();
                    }
                    if (left == 0 || rest <= 0)
                        break;
                }
            }
            // One symbol with every check.
            refill();
            uint32_t symbol;
            if (Main == wide_table) {
                uint32_t entry = look_up<main_bits>(main_entries, buffer);
                drop(code_bits(entry));
                symbol = entry & literal_flag ? entry_value(entry) : entry_value(entry) + match_length_bias;
            } else {
                save();
                symbol = decode_symbol(bits, symbol_table, main_table_bits, symbol_lengths, main_symbols);
                load();
                if (symbol == bad_symbol) {
                    save();
                    return false;
                }
            }
            --left;
            if (symbol < literal_symbols) {
                *at++ = (uint8_t)symbol;
                --rest;
                if (at == window_end) {
                    save();
                    flush();
                    load();
                }
                continue;
            }
            uint32_t length = symbol - match_length_bias;
            rest -= (int32_t)length;
            uint32_t v;
            if (Distance == wide_table) {
                if (count < 31)
                    refill();
                uint32_t d = look_up<distance_bits>(distance_entries, buffer);
                v = distance_of(d, buffer);
                drop(code_bits(d));
            } else {
                save();
                uint16_t code = decode_symbol(bits, small_table, small_table_bits, small_lengths, distance_symbols);
                if (code == bad_symbol)
                    return false;
                uint32_t extra = code == 0 ? 0 : code - 1u;
                v = code == 0 ? 0 : (1u << extra) + bits.take((uint16_t)extra);
                load();
            }
            copy_match(at, back_of(v), length);
            at += length;
            if (at >= window_end) {
                save();
                flush();
                load();
            }
        }
        save();
        return true;
    }

    bool run()
    {
        while (remaining > 0) {
            if (left_in_block == 0 && !read_block_header())
                return false;
            bool good;
            if (main_mode == wide_table)
                good = distance_mode == wide_table ? run_block<wide_table, wide_table>()
                                                   : run_block<wide_table, portable_table>();
            else
                good = distance_mode == wide_table ? run_block<portable_table, wide_table>()
                                                   : run_block<portable_table, portable_table>();
            if (!good)
                return false;
        }
        if (position > window_begin)
            lz_sink->write(window_begin, (uint16_t)(position - window_begin));
        return true;
    }
};

Decoder decoder;

bool decode_lz_wide_with(FastLoop fast_loop)
{
    Decoder &d = decoder;
    d.run_fast_symbols = fast_loop;
    // Take over from the portable reader: bit_buffer holds the member's first two
    // bytes and nothing is held.
    d.bits.buffer = (uint64_t)bit_buffer << 48;
    d.bits.count = 16;
    d.bits.next = d.bits.end = input;
    d.bits.base = 2;
    d.bits.member_left = header.compressed_size;
    d.bits.delivered = 0;
    d.count_at_start = header.compressed_size;
    d.stream_at_start = stream_tell(archive_file);
    d.remaining = header.original_size;
    d.left_in_block = 0;
    d.main_mode = d.distance_mode = wide_table;
    // begin_lz_decoding has zero-filled both portable tables.
    pending_main.state = PendingTable::built;
    pending_small.state = PendingTable::built;
    if (history_written) {
        memset(output, 0, window);  // the window before its first bytes, as the portable loop's
        history_written = false;
    }
    d.window_begin = output + window;
    d.position = d.window_begin;

    bool good = d.run();

    header.compressed_size = d.portable_count();
    // Give back what was read beyond the portable reader's two bytes of look-ahead.
    uint32_t used = d.count_at_start > 0 ? (uint32_t)(d.count_at_start - header.compressed_size) : 0;
    if (used > d.bits.delivered)
        used = d.bits.delivered;
    if (used != d.bits.delivered)
        stream_seek(archive_file, d.stream_at_start + (int32_t)used, seek_from_start);
    block_remaining = (uint16_t)d.left_in_block;
    return good;
}

}  // namespace

bool decode_lz_wide() { return decode_lz_wide_with(fast_symbols_here()); }
bool decode_lz_wide_plain() { return decode_lz_wide_with(fast_symbols_plain); }

bool decode_lz_symbols() { return header.garbled ? decode_lz_portable() : decode_lz_wide(); }
