// image_packer.cpp -- the packer of DOS load images.
//
// The format (image_model.h has the details, unpack_stub.asm the unpacker): the
// image's length and first byte, then an adaptive binary range coder's bits. After
// the call filter (call_filter.h) the image is LZ77 steps, each a flag (by the
// previous step's kind) and
//   a literal   a bit tree by the top two bits of the byte before and, after a
//               match, by the byte at the last offset while their bits agree
//   a match     a flag (new offset or the last one), the length as an adaptive
//               gamma number, a new offset as a five-bit slot (a bit tree by the
//               length) and its low bits of even odds
//
// The parse goes forwards and keeps, for each position, the cheapest few ways to
// reach it that differ in their last offset or in whether they end with a literal
// (the two things the next step's price hangs on). A step's price is its bits at
// fixed probabilities: those the previous pass met on average, in each context (all
// 1/2 at first). Each pass is then coded for real with the adaptive coder, and the
// smallest result is kept.
#include "image_packer.h"

#include "call_filter.h"
#include "image_model.h"
#include "range_coder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mz {

namespace {

using model::Kind;

constexpr uint32_t chain_limit = 4096;     // match candidates looked at per position
constexpr uint32_t longest_match = 273;  // longer runs go on as repeats of the offset
constexpr uint32_t nice_length = 64;     // a match this long is taken whole
constexpr uint32_t far_pair_offset = 256;  // a two-byte match further back never pays
constexpr uint32_t ways_kept = 4;          // per position in the parse
constexpr int passes = 4;
constexpr uint32_t contexts = model::area_bytes / 4;

struct Candidate {
    uint32_t length, offset;  // lengths rising, each at its nearest offset
};

// For each position, the longest match at each offset that beats all nearer ones.
std::vector<std::vector<Candidate>> find_matches(const Bytes &image)
{
    const size_t n = image.size();
    std::vector<int32_t> head(65536, -1), previous(n, -1);
    std::vector<std::vector<Candidate>> found(n);
    for (size_t i = 0; i + 1 < n; ++i) {
        uint32_t key = image[i] | uint32_t(image[i + 1]) << 8;
        uint32_t best = 1;
        uint32_t looked = 0;
        for (int32_t p = head[key]; p >= 0 && looked < chain_limit; p = previous[p], ++looked) {
            uint32_t length = 0;
            while (i + length < n && length < longest_match && image[p + length] == image[i + length])
                ++length;
            if (length > best) {
                found[i].push_back({length, uint32_t(i - size_t(p))});
                best = length;
                if (length == longest_match)
                    break;
            }
        }
        previous[i] = head[key];
        head[key] = int32_t(i);
    }
    return found;
}

// Bits of each context at the probabilities of the previous pass.
class Prices {
public:
    Prices() : zero_(contexts, 1.0f), one_(contexts, 1.0f) {}
    void learn(const std::vector<uint32_t> &zeros, const std::vector<uint32_t> &ones)
    {
        for (uint32_t c = 0; c < contexts; ++c) {
            double z = zeros[c] + 0.4, o = ones[c] + 0.4;
            zero_[c] = float(-std::log2(z / (z + o)));
            one_[c] = float(-std::log2(o / (z + o)));
        }
    }
    float of(uint32_t context, uint32_t bit) const { return bit ? one_[context / 4] : zero_[context / 4]; }

private:
    std::vector<float> zero_, one_;
};

// A sink that adds up prices.
struct Pricer {
    const Prices &prices;
    float total = 0;
    void bit(uint32_t context, uint32_t bit) { total += prices.of(context, bit); }
    void direct(uint32_t, uint32_t count) { total += float(count); }
};

// A sink that codes for real and counts the bits of each context.
class CountingEncoder {
public:
    CountingEncoder() : probabilities_(contexts, initial_probability), zeros_(contexts, 0), ones_(contexts, 0) {}
    void bit(uint32_t context, uint32_t bit)
    {
        coder_.encode(probabilities_[context / 4], bit);
        ++(bit ? ones_ : zeros_)[context / 4];
    }
    void direct(uint32_t value, uint32_t count) { coder_.encode_direct(value, count); }
    Bytes finish() { return coder_.finish(); }
    const std::vector<uint32_t> &zeros() const { return zeros_; }
    const std::vector<uint32_t> &ones() const { return ones_; }

private:
    RangeEncoder coder_;
    std::vector<uint16_t> probabilities_;
    std::vector<uint32_t> zeros_, ones_;
};

struct Step {
    Kind kind;
    uint32_t length, offset;  // offset: of a match
};

// One way to reach a position: its price, the last offset and the last kind then, and
// where it came from.
struct Way {
    float cost;
    uint32_t last_offset;
    Kind kind;
    Step step;
    uint32_t from, from_way;
};

class Parser {
public:
    Parser(const Bytes &image, const std::vector<std::vector<Candidate>> &found, const Prices &prices)
        : image_(image), found_(found), prices_(prices), ways_((image.size() + 1) * ways_kept),
          count_(image.size() + 1, 0)
    {
    }

    // The cheapest steps from position 1 (the first byte stands as it is) to the end.
    std::vector<Step> parse()
    {
        const size_t n = image_.size();
        ways_[ways_kept] = Way{0, 0, model::kind_literal, {}, 0, 0};
        count_[1] = 1;
        for (size_t i = 1; i < n; ++i)
            for (uint32_t w = 0; w < count_[i]; ++w)
                extend(i, w);
        uint32_t best = 0;
        for (uint32_t w = 1; w < count_[n]; ++w)
            if (way(n, w).cost < way(n, best).cost)
                best = w;
        std::vector<Step> steps;
        for (size_t i = n; i > 1;) {
            const Way &at = way(i, best);
            steps.push_back(at.step);
            i = at.from;
            best = at.from_way;
        }
        std::reverse(steps.begin(), steps.end());
        return steps;
    }

private:
    Way &way(size_t at, uint32_t w) { return ways_[at * ways_kept + w]; }

    void extend(size_t i, uint32_t w)
    {
        const Way from = way(i, w);
        const size_t n = image_.size();
        bool matched = from.kind != model::kind_literal;
        {
            Pricer p{prices_};
            model::put_literal(p, from.kind, image_[i - 1], image_[i], matched,
                               matched ? image_[i - from.last_offset] : 0);
            offer(i, w, Step{model::kind_literal, 1, 0}, from.cost + p.total);
        }
        if (uint32_t rep = from.last_offset; rep != 0) {
            uint32_t length = 0;
            while (i + length < n && length < longest_match && image_[i - rep + length] == image_[i + length])
                ++length;
            for (uint32_t l = length >= nice_length ? length : 1; l <= length; ++l) {
                Pricer p{prices_};
                model::put_rep(p, from.kind, l);
                offer(i, w, Step{model::kind_rep, l, 0}, from.cost + p.total);
            }
        }
        uint32_t shortest = 2;
        for (const Candidate &c : found_[i]) {
            if (c.length >= nice_length)
                shortest = c.length;
            for (uint32_t l = shortest; l <= c.length; ++l) {
                if (l == 2 && c.offset > far_pair_offset)
                    continue;
                Pricer p{prices_};
                model::put_match(p, from.kind, c.offset, l);
                offer(i, w, Step{model::kind_match, l, c.offset}, from.cost + p.total);
            }
            shortest = c.length + 1;
        }
    }

    // Keeps the way if it is among the cheapest at its end that differ in last offset
    // and literal ending.
    void offer(size_t i, uint32_t w, Step step, float cost)
    {
        const Way &from = way(i, w);
        uint32_t last_offset = step.kind == model::kind_match ? step.offset : from.last_offset;
        size_t end = i + step.length;
        bool literal = step.kind == model::kind_literal;
        uint32_t slot = count_[end];
        for (uint32_t k = 0; k < count_[end]; ++k) {
            const Way &other = way(end, k);
            if (other.last_offset == last_offset && (other.kind == model::kind_literal) == literal) {
                slot = k;
                break;
            }
        }
        if (slot == count_[end]) {
            if (count_[end] < ways_kept) {
                ++count_[end];
                way(end, slot).cost = INFINITY;
            } else {
                slot = 0;
                for (uint32_t k = 1; k < ways_kept; ++k)
                    if (way(end, k).cost > way(end, slot).cost)
                        slot = k;
            }
        }
        Way &to = way(end, slot);
        if (cost >= to.cost)
            return;
        to = Way{cost, last_offset, step.kind, step, uint32_t(i), w};
    }

    const Bytes &image_;
    const std::vector<std::vector<Candidate>> &found_;
    const Prices &prices_;
    std::vector<Way> ways_;
    std::vector<uint32_t> count_;
};

// Codes the steps from position 1 on.
Bytes encode(const Bytes &image, const std::vector<Step> &steps, Prices &learned)
{
    CountingEncoder out;
    Kind previous = model::kind_literal;
    uint32_t last_offset = 0;
    size_t i = 1;
    for (const Step &s : steps) {
        switch (s.kind) {
        case model::kind_literal: {
            bool matched = previous != model::kind_literal;
            model::put_literal(out, previous, image[i - 1], image[i], matched, matched ? image[i - last_offset] : 0);
            break;
        }
        case model::kind_rep:
            model::put_rep(out, previous, s.length);
            break;
        case model::kind_match:
            model::put_match(out, previous, s.offset, s.length);
            last_offset = s.offset;
            break;
        }
        previous = s.kind;
        i += s.length;
    }
    learned.learn(out.zeros(), out.ones());
    return out.finish();
}

}  // namespace

Bytes pack_image(const Bytes &plain)
{
    if (plain.size() > largest_image)
        throw std::runtime_error("the image is too large to pack");
    Bytes image = plain;
    filter_calls(image);
    Bytes packed{uint8_t(image.size()), uint8_t(image.size() >> 8)};
    if (image.empty())
        return packed;
    packed.push_back(image[0]);
    auto found = find_matches(image);
    Prices prices;
    Bytes best;
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<Step> steps = Parser(image, found, prices).parse();
        Bytes coded = encode(image, steps, prices);
        if (best.empty() || coded.size() < best.size())
            best = std::move(coded);
    }
    packed.insert(packed.end(), best.begin(), best.end());
    return packed;
}

}  // namespace mz
