// lz_wide_decoder.cpp -- the host build's symbol loop: the same decoding as the
// portable loop, bit for bit and call for call, with a 64-bit bit buffer filled from
// the stream in blocks, two-level tables holding symbol and length together, and
// the window kept behind its history so that matches copy in words.
//
// What stays observable is kept exact: the bytes and calls that reach
// write_member_data and show_progress, and header.compressed_size, which counts the
// bytes the portable reader would have fetched by then (two beyond the last bit
// used). Bytes read ahead are given back to the stream at the end. Garbled members
// decrypt byte by byte through the portable loop.
#include <string.h>

#include "../archive/header_reader.h"
#include "../console/progress.h"
#include "bit_input.h"
#include "code_reading.h"
#include "code_tables.h"
#include "lz_decoder.h"
#include "member_decoder.h"

namespace {

constexpr uint16_t input_block = 32768;
constexpr uint32_t window = lz_window_size;
// The window being filled follows a copy of the previous one, so that a match
// source is always behind it in one piece; the slack takes a match that runs past
// the window end and the word copies' overshoot.
constexpr uint32_t slack = 2 * longest_match;
alignas(64) uint8_t output[2 * window + slack];
bool history_written;  // a flush has put bytes before the window since it was cleared
alignas(64) uint8_t input[input_block + 64];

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
            uint64_t word;
            memcpy(&word, next, 8);
            buffer |= __builtin_bswap64(word) >> count;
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

// Table entries: bits 0-15 the value, 16-20 the code's whole length; with the flag,
// bits 0-15 the subtable's offset and 16-20 its index bits.
constexpr uint32_t subtable_flag = 0x80000000u;
constexpr uint32_t main_bits = 11;
constexpr uint32_t distance_bits = 8;
// Every code longer than the primary index needs at most one subtable of its own.
uint32_t main_entries[(1u << main_bits) + main_symbols * (1u << (longest_code - main_bits))];
uint32_t distance_entries[(1u << distance_bits) + distance_symbols * (1u << (longest_code - distance_bits))];

// The entries of a complete canonical code; value_of gives the value stored for a
// symbol.
template <class ValueOf>
void build_wide_table(const uint8_t *lengths, uint16_t symbol_count, uint32_t primary, uint32_t *entries,
                      ValueOf value_of)
{
    uint16_t order[main_symbols];
    uint16_t per_length[longest_code + 1] = {};
    uint16_t used = 0;
    for (uint16_t s = 0; s < symbol_count; ++s)
        ++per_length[lengths[s]];
    uint16_t first[longest_code + 2] = {};
    for (uint32_t l = 1; l <= longest_code; ++l)
        first[l + 1] = (uint16_t)(first[l] + per_length[l]);
    for (uint16_t s = 0; s < symbol_count; ++s)
        if (lengths[s] != 0)
            order[first[lengths[s]]++] = s;
    used = first[longest_code + 1];

    uint32_t code = 0, previous_length = 0, next_free = 1u << primary;
    uint32_t open_prefix = ~0u, sub_offset = 0, sub_bits = 0;
    for (uint16_t i = 0; i < used; ++i) {
        uint16_t s = order[i];
        uint32_t length = lengths[s];
        code <<= length - previous_length;
        previous_length = length;
        uint32_t leaf = value_of(s) | length << 16;
        if (length <= primary) {
            uint32_t start = code << (primary - length), span = 1u << (primary - length);
            for (uint32_t j = 0; j < span; ++j)
                entries[start + j] = leaf;
        } else {
            uint32_t prefix = code >> (length - primary);
            if (prefix != open_prefix) {
                // The longest code under this prefix sets the subtable's size.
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
                entries[prefix] = subtable_flag | sub_bits << 16 | sub_offset;
            }
            uint32_t tail = length - primary;
            uint32_t start = (code & ((1u << tail) - 1)) << (sub_bits - tail), span = 1u << (sub_bits - tail);
            for (uint32_t j = 0; j < span; ++j)
                entries[sub_offset + start + j] = leaf;
        }
        ++code;
    }
}

void fill_single(uint32_t *entries, uint32_t primary, uint32_t value)
{
    for (uint32_t j = 0; j < (1u << primary); ++j)
        entries[j] = value;  // length 0: no bits
}

// Whether the lengths form a complete code (the wide tables' case); anything else
// that passed the table test is decoded through the portable tables.
bool complete_code(const uint8_t *lengths, uint16_t symbol_count)
{
    uint32_t sum = 0;
    for (uint16_t s = 0; s < symbol_count; ++s)
        if (lengths[s] != 0)
            sum += 1u << (longest_code - lengths[s]);
    return sum == 1u << longest_code;
}

// The single-symbol form leaves every table entry at one symbol and all lengths 0.
bool single_symbol(const uint8_t *lengths, uint16_t symbol_count)
{
    for (uint16_t s = 0; s < symbol_count; ++s)
        if (lengths[s] != 0)
            return false;
    return true;
}

uint32_t distance_value(uint16_t code)
{
    uint32_t extra = code == 0 ? 0 : code - 1u;
    uint32_t base = code == 0 ? 0 : 1u << extra;
    return (base & 0xFFFFu) | extra << 24;
}

// 0: wide table; 1: the portable table and its walk.
enum TableMode : uint8_t { wide_table, portable_table };

struct Decoder {
    WideBits bits;
    int32_t remaining;
    uint8_t *position;  // next byte of the window being filled
    uint32_t left_in_block;
    TableMode main_mode, distance_mode;
    int32_t count_at_start;
    int32_t stream_at_start;

    uint8_t *window_start() { return output + window; }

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
        show_progress(header.original_size - remaining);
        write_member_data(window_start(), lz_window_size);
        uint32_t over = (uint32_t)(position - (window_start() + window));
        memcpy(output, window_start(), window);
        history_written = true;
        memmove(window_start(), window_start() + window, over);
        position = window_start() + over;
    }

    bool read_block_header()
    {
        uint16_t count = bits.take(16);
        left_in_block = count == 0 ? 65536u : count;
        if (!read_small_lengths_with(bits, length_code_symbols, 5, 3) || !read_symbol_lengths_with(bits) ||
            !read_small_lengths_with(bits, distance_symbols, 5, no_special_index))
            return false;
        if (single_symbol(symbol_lengths, main_symbols)) {
            main_mode = portable_table;  // the portable table is one symbol wide
            uint16_t only = far_get16(symbol_table, 0);
            bool same = true;
            for (uint16_t i = 1; i < main_table_size && same; ++i)
                same = far_get16(symbol_table, i) == only;
            if (same && only < main_symbols) {
                fill_single(main_entries, main_bits, only);
                main_mode = wide_table;
            }
        } else if (complete_code(symbol_lengths, main_symbols)) {
            build_wide_table(symbol_lengths, main_symbols, main_bits, main_entries, [](uint16_t s) { return (uint32_t)s; });
            main_mode = wide_table;
        } else {
            main_mode = portable_table;
        }
        if (single_symbol(small_lengths, distance_symbols)) {
            distance_mode = portable_table;
            uint16_t only = far_get16(small_table, 0);
            bool same = true;
            for (uint16_t i = 1; i < small_table_size && same; ++i)
                same = far_get16(small_table, i) == only;
            if (same && only < distance_symbols) {
                fill_single(distance_entries, distance_bits, distance_value(only));
                distance_mode = wide_table;
            }
        } else if (complete_code(small_lengths, distance_symbols)) {
            build_wide_table(small_lengths, distance_symbols, distance_bits, distance_entries, distance_value);
            distance_mode = wide_table;
        } else {
            distance_mode = portable_table;
        }
        return true;
    }

    static inline uint32_t lookup(const uint32_t *entries, uint32_t primary, uint64_t buffer)
    {
        uint32_t entry = entries[buffer >> (64 - primary)];
        if (entry & subtable_flag) {
            uint32_t sub_bits = (entry >> 16) & 0x1F;
            entry = entries[(entry & 0xFFFF) + (uint32_t)((buffer << primary) >> (64 - sub_bits))];
        }
        return entry;
    }

    // The match source, for any distance value: beyond the window it is taken
    // modulo the window, as the portable loop takes it.
    static inline uint32_t back_of(uint32_t v)
    {
        uint32_t back = v + 1;
        if (back > window) {
            back %= window;
            if (back == 0)
                back = window;
        }
        return back;
    }

    static inline void copy_match(uint8_t *to, uint32_t back, uint32_t length)
    {
        const uint8_t *from = to - back;
        if (back >= 8) {
            // Each word read lies wholly behind the bytes being written.
            uint8_t *stop = to + length;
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

    // The hot state lives in locals; it goes back to the members around every call
    // out (flushes, the stream, the portable tables).
    template <TableMode Main, TableMode Distance>
    bool run_block()
    {
        uint8_t *const window_end = window_start() + window;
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
        };
        load();
        auto refill = [&] {
            if (end - next >= 8) {
                uint64_t word;
                memcpy(&word, next, 8);
                buffer |= __builtin_bswap64(word) >> count;
                next += (63 - count) >> 3;
                count |= 56;
            } else {
                save();
                bits.refill_slowly();
                load();
            }
        };
        // With the wide main table the next symbol's entry is fetched as soon as its
        // bits are at the top of the buffer (a refill only adds bits below them).
        uint32_t entry = 0;
        refill();
        if (Main == wide_table)
            entry = main_entries[buffer >> (64 - main_bits)];
        while (left > 0 && rest > 0) {
            uint32_t symbol;
            if (Main == wide_table) {
                if (entry & subtable_flag) {
                    uint32_t sub_bits = (entry >> 16) & 0x1F;
                    entry = main_entries[(entry & 0xFFFF) + (uint32_t)((buffer << main_bits) >> (64 - sub_bits))];
                }
                uint32_t length = (entry >> 16) & 0x1F;
                buffer <<= length;
                count -= length;
                symbol = entry & 0xFFFF;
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
            if (symbol < 256) {
                if (Main == wide_table)
                    entry = main_entries[buffer >> (64 - main_bits)];  // at least 40 bits are left
                *at++ = (uint8_t)symbol;
                --rest;
                if (at == window_end) {
                    save();
                    flush();
                    load();
                }
                refill();
                continue;
            }
            uint32_t length = symbol - 253;
            rest -= (int32_t)length;
            uint32_t v;
            if (Distance == wide_table) {
                uint32_t d = lookup(distance_entries, distance_bits, buffer);
                uint32_t code_length = (d >> 16) & 0x1F;
                buffer <<= code_length;
                count -= code_length;
                uint32_t extra = d >> 24;
                v = d & 0xFFFF;
                if (extra != 0) {
                    v += (uint32_t)(buffer >> (64 - extra));
                    buffer <<= extra;
                    count -= extra;
                }
            } else {
                save();
                uint16_t code = decode_symbol(bits, small_table, small_table_bits, small_lengths, distance_symbols);
                if (code == bad_symbol)
                    return false;
                uint32_t extra = code == 0 ? 0 : code - 1u;
                v = code == 0 ? 0 : (1u << extra) + bits.take((uint16_t)extra);
                load();
            }
            refill();
            if (Main == wide_table)
                entry = main_entries[buffer >> (64 - main_bits)];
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
        if (position > window_start())
            write_member_data(window_start(), (uint16_t)(position - window_start()));
        return true;
    }
};

Decoder decoder;

}  // namespace

bool decode_lz_wide()
{
    Decoder &d = decoder;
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
    if (history_written) {
        memset(output, 0, window);  // the window before its first bytes, as the portable loop's
        history_written = false;
    }
    d.position = d.window_start();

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

bool decode_lz_symbols() { return header.garbled ? decode_lz_portable() : decode_lz_wide(); }
