// lz_wide_decoder.cpp -- the host build's symbol loop: the same decoding as the
// portable loop, bit for bit and call for call, with a 64-bit bit buffer filled from
// the stream in blocks (wide_bits.h), two-level tables holding symbol and length
// together (wide_tables.h), and the window kept behind its history so that matches
// copy in words.
//
// What stays observable is kept exact: the bytes and calls that reach the sink, and
// member_input's count, which the wide reader keeps as the portable reader does
// (wide_bits.h). Garbled members decrypt byte by byte through the portable loop.
//
// Complete codes, the only kind valid data has, are decoded from the wide tables
// alone; damaged, incomplete ones through the portable tables (wide_tables.cpp
// keeps those as the portable loop would have them).
#include <string.h>

#include "decode/bit_input.h"
#include "decode/code_reading.h"
#include "decode/code_tables.h"
#include "decode/lz_decoder.h"
#include "decode/wide_bits.h"
#include "decode/wide_tables.h"

namespace {

constexpr uint32_t window = lz_window_size;
// The window being filled follows the previous one, so that a match source is
// always behind it in one piece: the windows fill the slots one after another, and
// only after the last is the last window copied to the first slot. The slack takes
// a match that runs past the window end and the copies' overshoot.
constexpr uint32_t slack = 2 * longest_match;
constexpr uint32_t slots = 4;
alignas(64) uint8_t output[slots * window + slack];
bool history_written;  // the first slot holds bytes since it was cleared

// The match source, for any distance value v + 1: beyond the window it is taken
// modulo the window, as the portable loop takes it.
inline uint32_t back_within(uint32_t back)
{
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
        while (__builtin_expect(to + 32 < stop, 0)) {
            to += 32;
            from += 32;
            memcpy(block, from, 16);
            memcpy(to, block, 16);
            memcpy(block, from + 16, 16);
            memcpy(to + 16, block, 16);
        }
    } else if (back >= 8) {
        do {
            uint64_t word;
            memcpy(&word, from, 8);
            memcpy(to, &word, 8);
            memcpy(&word, from + 8, 8);
            memcpy(to + 8, &word, 8);
            to += 16;
            from += 16;
        } while (to < stop);
    } else if (back == 1) {
        uint64_t word = 0x0101010101010101ull * *from;
        do {
            memcpy(to, &word, 8);
            memcpy(to + 8, &word, 8);
            to += 16;
        } while (to < stop);
    } else {
        // Each word read ends at or before the first byte not yet written.
        do {
            uint64_t word;
            memcpy(&word, from, 8);
            memcpy(to, &word, 8);
            to += back;
            from += back;
        } while (to < stop);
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

// Every symbol of the fast loops must start before the window's end and the
// member's: a match may run past both, as in the portable loop, and is flushed
// afterwards. An iteration reads at most two refills' worth of input.
constexpr uint32_t fast_room = 1;
constexpr uint32_t fast_input = 16;

// Symbols with no checks, both codes in wide tables, while at stays below limit,
// two symbols are left in the block and next below input_limit: a branch per
// symbol, up to two literals an iteration. The loop for blocks mostly of literals,
// whose runs the branches predict.
__attribute__((always_inline)) inline void literal_run_symbols(FastState &state, uint8_t *const limit,
                                                               const uint8_t *const input_limit)
{
    uint64_t buffer = state.buffer;
    uint32_t count = state.count;  // the low 6 bits: the entries are taken off whole
    uint32_t left = state.left;
    const uint8_t *next = state.next;
    uint8_t *at = state.at;
    auto refill = [&] { refill_from(buffer, count, next); };
    auto drop = [&](uint32_t entry) {
        buffer <<= entry & 63;
        count -= entry;
    };
    // Each entry is looked up as soon as its bits are at the top of the buffer, from
    // the buffer as it stands: a refill only adds bits below them, so it can run
    // beside the lookup rather than before it. Every path ends with a refill, so
    // that an iteration starts with 56 bits or more.
    refill();
    uint32_t entry = look_up<main_bits>(main_entries, buffer);
    // Each path counts its own symbols: a count kept apart from the lookups' chain
    // leaves GCC's schedule of the loop some 5% faster.
    auto literal = [&](uint32_t entry) {
        *at++ = (uint8_t)literal_of(entry);
        --left;
    };
    do {
        drop(entry);
        if (!(entry & match_flag)) {
            literal(entry);
            entry = look_up<main_bits>(main_entries, buffer);  // 40 bits or more
            drop(entry);
            if (!(entry & match_flag)) {
                literal(entry);
                entry = look_up<main_bits>(main_entries, buffer);  // 24 bits or more
                refill();
                continue;
            }
        }
        // A match, with 24 bits or more: its distance takes at most 31 bits, so the
        // refill comes between the distance's lookup and its extra bits.
        --left;
        uint32_t length = entry_value(entry);
        uint32_t d = look_up<distance_bits>(distance_entries, buffer);
        refill();
        uint64_t before = buffer;
        drop(d);
        uint32_t back = distance_back(d, before);
        entry = look_up<main_bits>(main_entries, buffer);  // 25 bits or more
        refill();
        copy_match(at, back_within(back), length);
        at += length;
    } while (at < limit && left >= 2 && next < input_limit);
    state.buffer = buffer;
    state.count = count & 63;
    state.left = left;
    state.next = next;
    state.at = at;
}

// A literal is copied as a match is, from its own value in this table: the bytes
// after it that the copy writes are overwritten by the next symbols.
struct ByteValues {
    uint8_t bytes[256 + 64];
    constexpr ByteValues() : bytes()
    {
        for (uint32_t i = 0; i < 256; ++i)
            bytes[i] = (uint8_t)i;
    }
};
alignas(64) constexpr ByteValues byte_values;

// The same, for blocks where literals and matches mix: one symbol an iteration, a
// literal taking the match's path with no branch between the two. Its distance is
// looked up for every symbol and taken off only after a match, and a literal
// copies 32 bytes from byte_values as a match copies from the window.
__attribute__((always_inline)) inline void mixed_symbols(FastState &state, uint8_t *const limit,
                                                         const uint8_t *const input_limit)
{
    uint64_t buffer = state.buffer;
    uint32_t count = state.count;
    uint32_t left = state.left;
    const uint8_t *next = state.next;
    uint8_t *at = state.at;
    // An iteration starts with 56 bits or more; its symbol takes at most 47, and the
    // buffer's other bits are the stream's too, so the next entry is looked up
    // before the refill.
    refill_from(buffer, count, next);
    uint32_t entry = look_up<main_bits>(main_entries, buffer);
    do {
        buffer <<= entry & 63;
        count -= entry;
        uint32_t d = look_up<distance_bits>(distance_entries, buffer);
        uint64_t match = (uint64_t)0 - ((entry & match_flag) != 0);  // all ones for a match
        uint32_t back = distance_back(d, buffer);
        uint32_t taken = d & (uint32_t)match;
        buffer <<= taken & 63;
        count -= taken;
        uint32_t length = entry_value(entry);  // 1 for a literal
        uintptr_t literal = (uintptr_t)(byte_values.bytes + literal_of(entry));
        const uint8_t *from = (const uint8_t *)(literal ^ ((literal ^ (uintptr_t)(at - back)) & match));
        uint32_t checked_back = (uint32_t)((back & match) | (16 & ~match));  // 16 for a literal
        entry = look_up<main_bits>(main_entries, buffer);
        refill_from(buffer, count, next);
        --left;
        if (__builtin_expect(checked_back - 16 > window - 16, 0)) {
            // A match from less than 16 bytes back, or (damaged) beyond the window.
            copy_match(at, back_within(back), length);
        } else {
            // Each block read lies wholly behind the bytes being written.
            uint8_t *to = at;
            uint8_t block[16];
            for (int i = 0; i < 2; ++i) {
                memcpy(block, from + 16 * i, 16);
                memcpy(to + 16 * i, block, 16);
            }
            if (__builtin_expect(length > 32, 0)) {
                for (int i = 2; i < 4; ++i) {
                    memcpy(block, from + 16 * i, 16);
                    memcpy(to + 16 * i, block, 16);
                }
            }
            while (__builtin_expect(to + 64 < at + length, 0)) {
                to += 64;
                from += 64;
                for (int i = 0; i < 4; ++i) {
                    memcpy(block, from + 16 * i, 16);
                    memcpy(to + 16 * i, block, 16);
                }
            }
        }
        at += length;
    } while (at < limit && left != 0 && next < input_limit);
    state.buffer = buffer;
    state.count = count & 63;
    state.left = left;
    state.next = next;
    state.at = at;
}

using FastLoop = void (*)(FastState &, uint8_t *, const uint8_t *);

// The two loops, in one form for any processor and one for those with BMI2.
struct FastLoops {
    FastLoop literal_runs;
    FastLoop mixed;
};

void literal_runs_plain(FastState &state, uint8_t *limit, const uint8_t *input_limit)
{
    literal_run_symbols(state, limit, input_limit);
}
void mixed_plain(FastState &state, uint8_t *limit, const uint8_t *input_limit)
{
    mixed_symbols(state, limit, input_limit);
}
constexpr FastLoops plain_loops{literal_runs_plain, mixed_plain};

#if defined(__x86_64__)
__attribute__((target("bmi2"))) void literal_runs_bmi2(FastState &state, uint8_t *limit, const uint8_t *input_limit)
{
    literal_run_symbols(state, limit, input_limit);
}
__attribute__((target("bmi2"))) void mixed_bmi2(FastState &state, uint8_t *limit, const uint8_t *input_limit)
{
    mixed_symbols(state, limit, input_limit);
}
constexpr FastLoops bmi2_loops{literal_runs_bmi2, mixed_bmi2};
#endif

// The loops for this processor, chosen at the first member.
FastLoops fast_loops_here()
{
#if defined(__x86_64__)
    static const FastLoops chosen = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("bmi2") ? bmi2_loops : plain_loops;
    }();
    return chosen;
#else
    return plain_loops;
#endif
}

// A block goes to the literal-run loop when its main code gives literals at least
// this share of the code space (of 65536), about their share of its symbols.
constexpr uint32_t mostly_literals = 39322;  // 0.6

// read_symbol_length_list with the code-length code in its wide table, whose
// entries give the run a code stands for (its extra bits counted in). A run is
// written 32 bytes at a time, into room past the list, and the list copied after.
LengthList read_main_lengths(LocalWideBits &in, uint16_t &only)
{
    uint16_t n = in.take(9);
    if (n == 0) {
        only = in.take(9);
        if (only >= main_symbols)
            return LengthList::bad;
        memset(symbol_lengths, 0, main_symbols);
        return LengthList::single;
    }
    if (n > main_symbols)
        return LengthList::bad;
    alignas(16) uint8_t lengths[main_symbols + 32];
    // The reader in locals: the stores of the lengths could otherwise be its own.
    uint64_t buffer = in.buffer;
    uint32_t count = in.count;
    const uint8_t *next = in.next;
    auto put_back = [&] {
        in.buffer = buffer;
        in.count = count & 63;  // the entries are taken off whole
        in.next = next;
    };
    uint32_t i = 0;
    while (i < n) {
        // A code and its extra bits take at most 25, two 50.
        if (in.end - next >= 8) {
            refill_from(buffer, count, next);
        } else {
            put_back();
            in.refill();
            buffer = in.buffer;
            count = in.count;
            next = in.next;
        }
        // Two codes a refill, the second only while the list goes on.
        for (int twice = 0; twice < 2; ++twice) {
            uint32_t entry = look_up<length_code_bits>(length_code_entries, buffer);
            uint32_t run = (entry >> 24) + extra_bits_of(entry, buffer);
            buffer <<= entry & 63;
            count -= entry;
            if (run > main_symbols - i) {
                put_back();
                return LengthList::bad;
            }
            uint8_t length = (uint8_t)entry_value(entry);
            uint8_t *to = lengths + i;
            memset(to, length, 32);
            for (uint32_t k = 32; k < run; k += 32)
                memset(to + k, 0, 32);  // only zeros come in runs this long
            i += run;
            if (i >= n)
                break;
        }
    }
    put_back();
    memcpy(symbol_lengths, lengths, i);
    memset(symbol_lengths + i, 0, main_symbols - i);
    return LengthList::lengths;
}

struct Decoder {
    FastLoops loops;
    FastLoop block_loop;  // the fast loop for the block
    WideBits bits;
    int32_t remaining;
    uint8_t *position;  // next byte of the window being filled
    uint32_t left_in_block;
    TableMode main_mode, distance_mode;
    uint64_t data_bits;  // the member's compressed data, in bits from its start

    uint8_t *window_begin;  // the window being filled, in a slot after the first

    // A full window: progress, the sink, then the window becomes the history and
    // what ran past its end starts the next one.
    void flush()
    {
        member_input.left = bits.count_left();
        lz_sink->progress(member_input.original_size - remaining);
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
        if (bits.consumed() > data_bits)
            return false;  // past the data only zeros: damaged, as bits_past_data_end
        LocalWideBits local(bits);
        bool good = read_block_codes(local);
        local.put_back();
        return good;
    }

    bool read_block_codes(LocalWideBits &in)
    {
        uint16_t count = in.take(16);
        left_in_block = count == 0 ? 65536u : count;
        uint16_t only = 0;
        TableMode length_code_mode;
        LengthList list = read_small_length_list(in, length_code_symbols, 5, 3, only);
        if (list == LengthList::bad || !take_length_code(list, only, length_code_mode))
            return false;
        if (length_code_mode == wide_table) {
            list = read_main_lengths(in, only);
        } else {
            auto next_code = [&] {
                return decode_symbol(in, small_table, small_table_bits, small_lengths, length_code_symbols);
            };
            list = read_symbol_length_list(in, next_code, only);
        }
        uint32_t literal_space;
        if (list == LengthList::bad || !take_main_code(list, only, main_mode, literal_space))
            return false;
        block_loop = literal_space >= mostly_literals ? loops.literal_runs : loops.mixed;
        list = read_small_length_list(in, distance_symbols, 5, no_special_index, only);
        return list != LengthList::bad && take_distance_code(list, only, distance_mode);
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
        auto refill = [&] {
            if (end - next >= 8) {
                refill_from(buffer, count, next);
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
                    block_loop(state, at + (room - fast_room), end - fast_input);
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
                symbol = entry & match_flag ? entry_value(entry) + match_length_bias : literal_of(entry);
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
            uint32_t back;
            if (Distance == wide_table) {
                if (count < 31)
                    refill();
                uint32_t d = look_up<distance_bits>(distance_entries, buffer);
                back = distance_back(d, buffer);
                drop(code_bits(d));
            } else {
                save();
                uint16_t code = decode_symbol(bits, small_table, small_table_bits, small_lengths, distance_symbols);
                if (code == bad_symbol)
                    return false;
                uint32_t extra = code == 0 ? 0 : code - 1u;
                back = (code == 0 ? 0 : (1u << extra) + bits.take((uint16_t)extra)) + 1;
                load();
            }
            copy_match(at, back_within(back), length);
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

bool decode_lz_wide_with(FastLoops loops)
{
    Decoder &d = decoder;
    d.loops = loops;
    // Take over from the portable reader: bit_buffer holds the member's first two
    // bytes and nothing is held.
    d.bits.start(bit_buffer);
    int32_t count = d.bits.count_at_start;
    // The portable reader fetched two bytes, zero_fill of them past the data.
    d.data_bits = 8u * ((uint64_t)(count > 0 ? count : 0) + 2u - zero_fill);
    d.remaining = member_input.original_size;
    d.left_in_block = 0;
    d.main_mode = d.distance_mode = wide_table;
    reset_pending_tables();
    if (history_written) {
        memset(output, 0, window);  // the window before its first bytes, as the portable loop's
        history_written = false;
    }
    d.window_begin = output + window;
    d.position = d.window_begin;

    bool good = d.run();
    d.bits.finish();
    block_remaining = (uint16_t)d.left_in_block;
    return good;
}

}  // namespace

bool decode_lz_wide() { return decode_lz_wide_with(fast_loops_here()); }
bool decode_lz_wide_plain() { return decode_lz_wide_with(plain_loops); }
bool decode_lz_wide_literal_runs()
{
    FastLoop loop = fast_loops_here().literal_runs;
    return decode_lz_wide_with({loop, loop});
}
bool decode_lz_wide_mixed()
{
    FastLoop loop = fast_loops_here().mixed;
    return decode_lz_wide_with({loop, loop});
}

bool decode_lz_symbols() { return member_input.decrypt != nullptr ? decode_lz_portable() : decode_lz_wide(); }
bool decode_lz_symbols_fast() { return decode_lz_symbols(); }
