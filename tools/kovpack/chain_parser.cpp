// chain_parser.cpp -- the lazy and greedy parsers.
#include "chain_parser.h"

#include <algorithm>
#include <vector>

#include "block_writer.h"
#include "match_finders.h"

namespace kov::lz {

namespace {

// Collects tokens and writes a block whenever the limit is reached.
class BlockSink {
public:
    BlockSink(BitWriter &out, uint32_t limit) : out_(out), limit_(limit) { tokens_.reserve(limit); }

    // Writes the block as soon as the limit is reached, so fewer than limit_ tokens wait between
    // calls.
    void add(Token t)
    {
        tokens_.push_back(t);
        if (tokens_.size() >= limit_)
            flush();
    }
    void flush()
    {
        // An empty block must not be written: its count of 0 would read as 65536. This happens at
        // the end when the last token has just filled a block.
        if (tokens_.empty())
            return;
        SymbolCounts counts;
        counts.add(tokens_.data(), tokens_.size());
        BlockCodes codes;
        plan_block(counts, codes);
        write_block(out_, tokens_.data(), tokens_.size(), codes);
        tokens_.clear();
    }

private:
    BitWriter &out_;
    uint32_t limit_;
    std::vector<Token> tokens_;
};

}  // namespace

void parse_with_chains(const uint8_t *data, size_t begin, size_t end, const ChainEffort &effort,
                       uint32_t block_limit, BitWriter &out)
{
    BlockSink sink(out, block_limit != 0 ? block_limit : effort.block_tokens);
    // The chains start up to window_size bytes before begin, so the first matches can reach back
    // into data ahead of the range.
    HashChains chains(data, end, begin - std::min<size_t>(begin, window_size));
    size_t pos = begin;
    while (pos < end) {
        Match here = chains.longest(pos, effort.depth, effort.nice);
        if (!worth_taking(here)) {
            sink.add(literal_token(data[pos]));
            ++pos;
            continue;
        }
        // A limit of 0 makes the parser greedy: the match found is taken at once.
        if (effort.lazy_limit != 0) {
            // Lazy: while the next position offers a longer match, emit a literal.
            while (here.length < effort.lazy_limit && pos + 1 < end) {
                Match next = chains.longest(pos + 1, effort.depth, effort.nice);
                // A tie keeps the earlier match, since waiting would cost a literal for no gain.
                if (next.length <= here.length || !worth_taking(next))
                    break;
                sink.add(literal_token(data[pos]));
                ++pos;
                // The longer match is now tested in its turn: lengths 4, 6 and 5 at successive
                // positions give one literal and then the match of 6.
                here = next;
            }
        }
        sink.add(match_token(here.length, here.distance));
        pos += here.length;
    }
    // Writes the tokens left over from the last, partly filled block.
    sink.flush();
}

}  // namespace kov::lz
