// lz_tokens.h -- what the encoder's parsers produce and the block writer codes:
// literals and matches, their symbols and distance codes, and an MSB-first bit writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/lz_format.h"

namespace kov::lz {

// The format's figures (decode/lz_format.h) under the encoder's names.
constexpr unsigned window_size = ::lz_window_size;  // farthest a match may reach back
constexpr unsigned min_match = ::shortest_match;
constexpr unsigned max_match = ::longest_match;
constexpr unsigned literals = ::literal_symbols;
constexpr unsigned main_symbols = ::main_symbols;
constexpr unsigned distance_codes = ::distance_symbols;
constexpr unsigned length_code_symbols = ::length_code_symbols;
constexpr unsigned longest_code = ::longest_code;
constexpr unsigned max_block_symbols = ::largest_block;

// One literal or match. For a match, v is its distance minus one.
struct Token {
    uint16_t symbol;  // main symbol
    uint16_t v;
};

inline Token literal_token(uint8_t byte) { return Token{byte, 0}; }
inline Token match_token(unsigned length, unsigned distance)
{
    return Token{uint16_t(length + match_length_bias), uint16_t(distance - 1)};
}
inline bool is_match(const Token &t) { return t.symbol >= literals; }
inline unsigned match_length(const Token &t) { return t.symbol - unsigned(match_length_bias); }

// Distance code k of v: 0 for v = 0, else the bit length of v (k - 1 extra bits).
inline unsigned distance_code(unsigned v) { return v == 0 ? 0 : 32 - unsigned(__builtin_clz(v)); }
inline unsigned distance_extra_bits(unsigned code) { return code == 0 ? 0 : code - 1; }

// A finished run of bits: whole bytes, the last one padded with zeros.
struct BitString {
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;
};

// Bits go out most significant first, as the decoder takes them.
class BitWriter {
public:
    // count: 0 to 32. Bits are held until 32 of them go out together.
    void put(uint32_t value, unsigned count)
    {
        if (count == 0)
            return;
        accumulator_ = (accumulator_ << count) | (value & ((uint64_t(1) << count) - 1));
        pending_ += count;
        if (pending_ >= 32) {
            pending_ -= 32;
            uint32_t word = uint32_t(accumulator_ >> pending_);
            uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
            out_.insert(out_.end(), bytes, bytes + 4);
        }
    }
    // Appends another writer's bits where this one stands (no alignment).
    void append(const BitString &more)
    {
        flush_bytes();
        uint64_t whole = more.bits / 8;
        if (pending_ == 0) {
            out_.insert(out_.end(), more.bytes.begin(), more.bytes.begin() + long(whole));
        } else {
            for (uint64_t i = 0; i < whole; ++i)
                put(more.bytes[i], 8);
        }
        if (unsigned rest = unsigned(more.bits % 8))
            put(more.bytes[whole] >> (8 - rest), rest);
    }
    uint64_t bit_count() const { return uint64_t(out_.size()) * 8 + pending_; }
    // Hands over the whole bytes so far; the bits of a last partial byte stay.
    std::vector<uint8_t> take_whole_bytes()
    {
        flush_bytes();
        std::vector<uint8_t> whole;
        whole.swap(out_);
        return whole;
    }
    // The bits so far, the last byte padded.
    BitString take()
    {
        BitString done;
        done.bits = bit_count();
        done.bytes = finish();
        return done;
    }
    // Pads the last byte with zeros and hands the bytes over.
    std::vector<uint8_t> finish()
    {
        flush_bytes();
        if (pending_ > 0) {
            put(0, 8 - pending_);
            flush_bytes();
        }
        return std::move(out_);
    }

private:
    void flush_bytes()
    {
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(uint8_t(accumulator_ >> pending_));
        }
    }

    std::vector<uint8_t> out_;
    uint64_t accumulator_ = 0;
    unsigned pending_ = 0;
};

}  // namespace kov::lz
