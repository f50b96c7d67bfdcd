// chain_parser.cpp -- the lazy and greedy parsers.
//
// The lazy parser weighs a match against a literal followed by the match at the
// next position in bits, priced with the codes of the block before (or rough
// figures for the first block): a longer match far away can cost more than the
// shorter one near by, since each doubling of the distance costs an extra bit.
#include "chain_parser.h"

#include <algorithm>
#include <vector>

#include "block_splitter.h"
#include "block_writer.h"
#include "match_finders.h"

namespace kov::lz {

namespace {

constexpr int price_scale = 16;  // prices in sixteenths of a bit

// Bits of each choice under the codes of the last block written.
struct Prices {
    int literal[literals];
    int length[max_match + 1];
    int distance[distance_codes];  // code and extra bits
    int per_byte;                  // the last block's bits per data byte

    Prices()
    {
        std::fill(literal, literal + literals, 6 * price_scale);
        for (unsigned l = 0; l <= max_match; ++l)
            length[l] = (l < 16 ? 5 : 8) * price_scale;
        for (unsigned k = 0; k < distance_codes; ++k)
            distance[k] = int(4 + distance_extra_bits(k)) * price_scale;
        per_byte = 4 * price_scale;
    }

    void learn(const BlockCodes &codes, uint64_t bits, uint64_t bytes)
    {
        // Unused symbols are priced a little above the longest code.
        unsigned main_longest = *std::max_element(codes.main_lengths, codes.main_lengths + main_symbols);
        unsigned distance_longest = *std::max_element(codes.distance_lengths, codes.distance_lengths + distance_codes);
        auto price = [](const uint8_t *lengths, unsigned longest, unsigned s, int only) {
            if (only >= 0)
                return s == unsigned(only) ? 0 : 16 * price_scale;
            return int(lengths[s] != 0 ? lengths[s] : longest + 2) * price_scale;
        };
        for (unsigned b = 0; b < literals; ++b)
            literal[b] = price(codes.main_lengths, main_longest, b, codes.main_only);
        for (unsigned l = min_match; l <= max_match; ++l)
            length[l] = price(codes.main_lengths, main_longest, l + match_length_bias, codes.main_only);
        for (unsigned k = 0; k < distance_codes; ++k)
            distance[k] = price(codes.distance_lengths, distance_longest, k, codes.distance_only) +
                          int(distance_extra_bits(k)) * price_scale;
        if (bytes > 0)
            per_byte = int(bits * price_scale / bytes);
    }

    int match(const Match &m) const { return length[m.length] + distance[distance_code(m.distance - 1u)]; }
};

// Collects tokens; every collect of them are cut into blocks (where that pays, when
// split is given) and written.
class BlockSink {
public:
    BlockSink(BitWriter &out, uint32_t collect, uint32_t limit, const SplitEffort *split, Prices *prices)
        : out_(out), collect_(collect), limit_(limit), split_(split), prices_(prices)
    {
        tokens_.reserve(collect);
    }

    void add(Token t)
    {
        tokens_.push_back(t);
        if (tokens_.size() >= collect_)
            flush();
    }
    void flush()
    {
        if (tokens_.empty())
            return;
        std::vector<size_t> ends;
        if (split_)
            ends = split_blocks(tokens_.data(), tokens_.size(), limit_, *split_);
        else
            for (size_t end = limit_; end - limit_ < tokens_.size(); end += limit_)
                ends.push_back(std::min(end, tokens_.size()));
        size_t at = 0;
        for (size_t end : ends) {
            write(tokens_.data() + at, end - at);
            at = end;
        }
        tokens_.clear();
    }

private:
    void write(const Token *tokens, size_t count)
    {
        SymbolCounts counts;
        counts.add(tokens, count);
        BlockCodes codes;
        plan_block(counts, codes, true, prices_ != nullptr);  // the greedy parse: plain limits
        uint64_t start = out_.bit_count();
        write_block(out_, tokens, count, codes);
        if (prices_) {
            uint64_t bytes = 0;
            for (size_t i = 0; i < count; ++i)
                bytes += is_match(tokens[i]) ? match_length(tokens[i]) : 1;
            prices_->learn(codes, out_.bit_count() - start, bytes);
        }
    }

    BitWriter &out_;
    uint32_t collect_;
    uint32_t limit_;
    const SplitEffort *split_;
    Prices *prices_;
    std::vector<Token> tokens_;
};

void parse_greedy(const uint8_t *data, size_t begin, size_t end, const ChainEffort &effort, HashChains &chains,
                  BlockSink &sink)
{
    for (size_t pos = begin; pos < end;) {
        Match here = chains.longest(pos, effort.depth, effort.nice);
        if (worth_taking(here)) {
            sink.add(match_token(here.length, here.distance));
            // Inside a long match only its first and last positions are worth finding
            // again; the rest cost time for little.
            if (here.length > effort.insert_limit) {
                chains.insert_up_to(pos + 4);
                chains.skip_to(pos + here.length - 2);
            }
            pos += here.length;
        } else {
            sink.add(literal_token(data[pos]));
            ++pos;
        }
    }
}

void parse_lazy(const uint8_t *data, size_t begin, size_t end, const ChainEffort &effort, HashChains &chains,
                BlockSink &sink, const Prices &prices)
{
    auto literals_price = [&](size_t at, unsigned count) {
        int bits = 0;
        for (unsigned i = 0; i < count; ++i)
            bits += prices.literal[data[at + i]];
        return bits;
    };
    for (size_t pos = begin; pos < end;) {
        Match here = chains.longest(pos, effort.depth, effort.nice);
        bool short_one = here.length <= 8;  // longer ones always beat their literals
        if (here.length < min_match || (short_one && prices.match(here) >= literals_price(pos, here.length))) {
            sink.add(literal_token(data[pos]));
            ++pos;
            continue;
        }
        // While a literal and the match after it cost less than this match (the
        // bytes one covers beyond the other priced at the going rate), move on.
        while (here.length < effort.lazy_limit && pos + 1 < end) {
            unsigned depth = here.length >= effort.good_length ? effort.depth / 4 : effort.depth;
            Match next = chains.longest(pos + 1, depth, effort.nice);
            if (next.length < min_match)
                break;
            int stay = prices.match(here);
            int move = prices.literal[data[pos]] + prices.match(next);
            int covered_here = int(here.length), covered_next = 1 + int(next.length);
            if (covered_next > covered_here)
                stay += (covered_next - covered_here) * prices.per_byte;
            else
                move += (covered_here - covered_next) * prices.per_byte;
            if (move >= stay)
                break;
            sink.add(literal_token(data[pos]));
            ++pos;
            here = next;
        }
        sink.add(match_token(here.length, here.distance));
        pos += here.length;
    }
}

}  // namespace

void parse_with_chains(const uint8_t *data, size_t begin, size_t end, const ChainEffort &effort,
                       uint32_t block_limit, BitWriter &out)
{
    Prices prices;
    bool lazy = effort.lazy_limit != 0;
    // Given a block size, blocks are cut at that count alone.
    uint32_t collect = block_limit != 0 ? block_limit : effort.block_tokens;
    uint32_t limit = block_limit != 0 ? block_limit : max_block_symbols;
    const SplitEffort *split = block_limit == 0 && effort.split.parts != 0 ? &effort.split : nullptr;
    BlockSink sink(out, collect, limit, split, lazy ? &prices : nullptr);
    // The fast method's four-byte table is smaller: fewer cache misses, for little.
    HashChains chains(data, end, begin - std::min<size_t>(begin, window_size), lazy ? HashChains::most_hash_bits : 15);
    if (lazy)
        parse_lazy(data, begin, end, effort, chains, sink, prices);
    else
        parse_greedy(data, begin, end, effort, chains, sink);
    sink.flush();
}

}  // namespace kov::lz
