// image_packer.cpp -- the packer of DOS load images and its reference unpacker.
//
// The parse looks for the fewest bits: going forwards, each position keeps the
// cheapest way to reach it, over a literal and every match length the hash chains
// find (the nearest offset for each length), and a match that repeats the offset of
// that cheapest way costs the short last-offset code.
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
    // Forwards: the cheapest way to each position, and the offset its last match
    // used, so that a match that repeats it is priced (and found) as the short code.
    constexpr uint64_t unreached = ~uint64_t(0);
    std::vector<uint64_t> cost(n + 1, unreached);
    std::vector<uint32_t> last(n + 1, 0);
    std::vector<Step> step(n + 1);  // the step that reaches each position
    cost[0] = 0;
    auto reach = [&](size_t from, uint32_t length, uint32_t offset, uint64_t c) {
        if (c < cost[from + length]) {
            cost[from + length] = c;
            step[from + length] = Step{length, offset};
            last[from + length] = offset != 0 ? offset : last[from];
        }
    };
    for (size_t i = 0; i < n; ++i) {
        reach(i, 1, 0, cost[i] + 9);
        uint32_t rep = last[i];
        if (rep != 0 && rep <= i) {
            uint32_t length = 0;
            while (i + length < n && length < longest_match && image[i - rep + length] == image[i + length])
                ++length;
            for (uint32_t l = 2; l <= length; ++l)
                reach(i, l, rep, cost[i] + 1 + gamma_bits(1) + gamma_bits(l - 1));
        }
        uint32_t shortest = 2;
        for (auto [length, offset] : found[i]) {
            for (uint32_t l = shortest; l <= length; ++l)
                reach(i, l, offset, cost[i] + (offset == rep ? 1 + gamma_bits(1) + gamma_bits(l - 1)
                                                               : match_bits(offset, l)));
            shortest = length + 1;
        }
    }
    // The chosen steps, from the end back.
    std::vector<Step> parse;
    for (size_t i = n; i > 0; i -= step[i].length)
        parse.push_back(step[i]);
    std::reverse(parse.begin(), parse.end());
    Writer out;
    uint32_t last_offset = 0;
    size_t i = 0;
    for (const Step &s : parse) {
        if (s.length == 1) {
            out.bit(0);
            out.byte(image[i++]);
            continue;
        }
        out.bit(1);
        if (s.offset == last_offset) {
            out.gamma(1);
        } else {
            uint32_t v = s.offset - 1;
            out.gamma((v >> 8) + 2);
            out.byte(uint8_t(v));
            last_offset = s.offset;
        }
        out.gamma(s.length - 1);
        i += s.length;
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
