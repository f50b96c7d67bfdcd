// range_coder.h -- the adaptive binary range coder of packed images, both ways.
//
// A probability is P(bit = 0) in 16 bits. A bit splits the 32-bit range at
// bound = (range >> 16) * p: a 0 keeps the low part, a 1 the high part, and the
// probability moves 1/32 of the way towards 65535 or 0, rounding down (so it stays
// within 31 and 65504 and neither part is ever empty). The decoder takes a new byte
// whenever the range falls below 2^24, before it decodes a bit; the encoder is the
// usual carry-propagating one. unpack_stub.asm does exactly what RangeDecoder does.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mz {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t initial_probability = 0x8000;
constexpr uint32_t range_top = 1u << 24;

inline void adapt(uint16_t &p, uint32_t bit)
{
    if (bit)
        p = uint16_t(p - (p >> 5));
    else
        p = uint16_t(p + ((65535u - p) >> 5));
}

class RangeEncoder {
public:
    void encode(uint16_t &p, uint32_t bit)
    {
        normalize();
        uint32_t bound = (range_ >> 16) * p;
        if (bit) {
            low_ += bound;
            range_ -= bound;
        } else {
            range_ = bound;
        }
        adapt(p, bit);
    }
    // count bits of even odds at once: value in the range's 2^count equal parts.
    void encode_direct(uint32_t value, uint32_t count)
    {
        normalize();
        range_ >>= count;
        low_ += uint64_t(value) * range_;
    }
    // The bytes the decoder reads. The leading byte is always 0, so it is left out;
    // the next four, the decoder's first code, come low byte first (one load).
    Bytes finish()
    {
        for (int i = 0; i < 5; ++i)
            shift_low();
        if (out_.size() < 5 || out_[0] != 0)
            throw std::logic_error("range coder: the first byte is not 0");
        Bytes bytes(out_.begin() + 1, out_.end());
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
        return bytes;
    }

private:
    void normalize()
    {
        while (range_ < range_top) {
            range_ <<= 8;
            shift_low();
        }
    }
    // Moves the top byte of low out, holding back a run of 0xFF bytes until it is
    // known whether a carry reaches them.
    void shift_low()
    {
        if (low_ < 0xFF000000u || low_ >= (uint64_t(1) << 32)) {
            uint8_t carry = uint8_t(low_ >> 32);
            if (have_cache_)
                out_.push_back(uint8_t(cache_ + carry));
            for (; pending_ff_ > 0; --pending_ff_)
                out_.push_back(uint8_t(0xFF + carry));
            cache_ = uint8_t(low_ >> 24);
            have_cache_ = true;
        } else {
            ++pending_ff_;
        }
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    Bytes out_;
    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    bool have_cache_ = true;  // the leading 0
    uint32_t pending_ff_ = 0;
};

class RangeDecoder {
public:
    RangeDecoder(const Bytes &in, size_t at) : in_(in), at_(at)
    {
        for (int i = 0; i < 4; ++i)
            code_ |= uint32_t(next()) << 8 * i;
    }
    uint32_t decode_direct(uint32_t count)
    {
        normalize();
        range_ >>= count;
        uint32_t value = code_ / range_;
        if (value >> count)
            throw std::runtime_error("packed image damaged");
        code_ -= value * range_;
        return value;
    }
    uint32_t decode(uint16_t &p)
    {
        normalize();
        uint32_t bound = (range_ >> 16) * p;
        uint32_t bit = code_ >= bound;
        if (bit) {
            code_ -= bound;
            range_ -= bound;
        } else {
            range_ = bound;
        }
        adapt(p, bit);
        return bit;
    }

private:
    void normalize()
    {
        while (range_ < range_top) {
            range_ <<= 8;
            code_ = code_ << 8 | next();
        }
    }
    uint8_t next()
    {
        if (at_ >= in_.size())
            throw std::runtime_error("packed image ends early");
        return in_[at_++];
    }

    const Bytes &in_;
    size_t at_;
    uint32_t code_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace mz
