// image_packer.cpp -- the packer of DOS load images and its reference unpacker.
//
// The parse is optimal for the code's cost in bits: going backwards, each position
// keeps the cheapest way to the end, over a literal and every match length the
// hash chains find (the nearest offset for each length). The last-offset code is
// used where the chosen parse happens to repeat an offset.
#include "image_packer.h"

#include <algorithm>
#include <stdexcept>

namespace mz {

namespace {

constexpr uint32_t largest_offset = 255u * 256u;  // high byte 254 at most: 255 is the end
constexpr uint32_t longest_match = 0xFFFF;
constexpr uint32_t chain_limit = 2048;           // candidates looked at per position
constexpr uint32_t end_code = 257;

uint32_t gamma_bits(uint32_t n)
{
    uint32_t bits = 1;
    while (n > 1) {
        bits += 2;
        n >>= 1;
    }
    return bits;
}

// Bits and bytes in the order the stub reads them: a bit byte is put where the
// stub will load it, when its first bit is needed.
class Writer {
public:
    void bit(uint32_t b)
    {
        if (used_ == 8) {
            at_ = out_.size();
            out_.push_back(0);
            used_ = 0;
        }
        if (b)
            out_[at_] |= uint8_t(0x80u >> used_);
        ++used_;
    }
    void gamma(uint32_t n)
    {
        int top = 31;
        while (!(n >> top))
            --top;
        for (int i = top - 1; i >= 0; --i) {
            bit(0);
            bit((n >> i) & 1u);
        }
        bit(1);
    }
    void byte(uint8_t b) { out_.push_back(b); }
    Bytes finish() { return std::move(out_); }

private:
    Bytes out_;
    size_t at_ = 0;
    uint32_t used_ = 8;
};

class Reader {
public:
    explicit Reader(const Bytes &in) : in_(in) {}
    uint32_t bit()
    {
        if (left_ == 0) {
            held_ = next();
            left_ = 8;
        }
        --left_;
        return (held_ >> left_) & 1u;
    }
    uint32_t gamma()
    {
        uint32_t n = 1;
        while (!bit())
            n = n * 2 + bit();
        return n;
    }
    uint8_t next()
    {
        if (at_ >= in_.size())
            throw std::runtime_error("packed image ends early");
        return in_[at_++];
    }

private:
    const Bytes &in_;
    size_t at_ = 0;
    uint8_t held_ = 0;
    uint32_t left_ = 0;
};

struct Step {
    uint32_t length = 1;  // 1: a literal
    uint32_t offset = 0;
};

uint32_t match_bits(uint32_t offset, uint32_t length)
{
    uint32_t v = offset - 1;
    return 1 + gamma_bits((v >> 8) + 2) + 8 + gamma_bits(length - 1);
}

}  // namespace

Bytes pack_image(const Bytes &image)
{
    const size_t n = image.size();
    if (n > largest_offset)
        throw std::runtime_error("the image is too large to pack");
    // Hash chains over two-byte prefixes: the previous position with the same pair.
    std::vector<int32_t> head(65536, -1), previous(n, -1);
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> found(n);  // (length, offset), lengths rising
    for (size_t i = 0; i + 1 < n; ++i) {
        uint32_t key = image[i] | uint32_t(image[i + 1]) << 8;
        uint32_t best = 1;
        uint32_t looked = 0;
        for (int32_t p = head[key]; p >= 0 && looked < chain_limit; p = previous[p], ++looked) {
            uint32_t offset = uint32_t(i - size_t(p));
            if (offset > largest_offset)
                break;
            uint32_t length = 0;
            while (i + length < n && length < longest_match && image[p + length] == image[i + length])
                ++length;
            if (length > best) {
                found[i].push_back({length, offset});  // nearer offsets come first in the chain
                best = length;
            }
        }
        previous[i] = head[key];
        head[key] = int32_t(i);
    }
    // Backwards: the cheapest way from each position to the end.
    std::vector<uint64_t> cost(n + 1, 0);
    std::vector<Step> step(n);
    for (size_t i = n; i-- > 0;) {
        cost[i] = 9 + cost[i + 1];
        step[i] = Step{};
        uint32_t shortest = 2;
        for (auto [length, offset] : found[i]) {
            for (uint32_t l = shortest; l <= length; ++l) {
                uint64_t c = match_bits(offset, l) + cost[i + l];
                if (c < cost[i]) {
                    cost[i] = c;
                    step[i] = Step{l, offset};
                }
            }
            shortest = length + 1;
        }
    }
    Writer out;
    uint32_t last_offset = 0;
    for (size_t i = 0; i < n; i += step[i].length) {
        if (step[i].length == 1) {
            out.bit(0);
            out.byte(image[i]);
            continue;
        }
        out.bit(1);
        if (step[i].offset == last_offset) {
            out.gamma(1);
        } else {
            uint32_t v = step[i].offset - 1;
            out.gamma((v >> 8) + 2);
            out.byte(uint8_t(v));
            last_offset = step[i].offset;
        }
        out.gamma(step[i].length - 1);
    }
    out.bit(1);
    out.gamma(end_code);
    return out.finish();
}

Bytes unpack_image(const Bytes &packed)
{
    Reader in(packed);
    Bytes out;
    uint32_t offset = 0;
    for (;;) {
        if (!in.bit()) {
            out.push_back(in.next());
            continue;
        }
        uint32_t code = in.gamma();
        if (code == end_code)
            return out;
        if (code != 1)
            offset = ((code - 2) << 8 | in.next()) + 1;
        uint32_t length = in.gamma() + 1;
        if (offset == 0 || offset > out.size())
            throw std::runtime_error("a match reaches before the image");
        for (uint32_t k = 0; k < length; ++k)
            out.push_back(out[out.size() - offset]);
    }
}

}  // namespace mz
