// optimal_parser.cpp -- the near-optimal parse: matches found once per chunk, the
// path costed under models that follow the codes of the previous pass.
#include "optimal_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "block_splitter.h"
#include "block_writer.h"
#include "match_finders.h"

namespace kov::lz {

namespace {

// Codes the data chunk by chunk as the cheapest sequence of literals and matches under estimated
// symbol costs. For each chunk, find_matches gathers the matches once, parse turns them into
// tokens several times with model_ renewed in between, and split_blocks cuts the tokens into parts
// that are parsed again under their own codes before emit writes them. The trees and model_ carry
// over from one chunk to the next, so chunks must be taken in order. A checkpoint saves those two,
// which lets a parse to a nearer end go on from the middle.
constexpr unsigned cost_scale = 16;  // costs in sixteenths of a bit
constexpr size_t optimal_chunk = 262144;  // bytes parsed together, then cut into blocks
constexpr unsigned tree_depth = 96;
constexpr unsigned tree_nice = max_match;
constexpr unsigned optimal_passes = 3;
constexpr unsigned refine_passes = 2;
constexpr SplitEffort split_effort{32, 256, false};

struct CostModel {
    uint32_t literal[literals];
    uint32_t length[max_match + 1];  // by match length
    uint32_t distance[distance_codes];  // code plus extra bits
};

// Prices each symbol at its code length. One without a code gets two bits more than the longest
// code, up to a cap, so that it stays dear but the next parse can still choose it: with a longest
// main code of 12 bits, an unused symbol costs 14 * 16 = 224.
void model_from_codes(const BlockCodes &codes, CostModel &model)
{
    unsigned longest = 1;
    for (unsigned s = 0; s < main_symbols; ++s)
        longest = std::max<unsigned>(longest, codes.main_lengths[s]);
    auto main_cost = [&](unsigned s) -> uint32_t {
        if (codes.main_only >= 0)
            return s == unsigned(codes.main_only) ? 0 : 16 * cost_scale;
        unsigned length = codes.main_lengths[s];
        return (length != 0 ? length : std::min(longest + 2, 18u)) * cost_scale;
    };
    for (unsigned b = 0; b < literals; ++b)
        model.literal[b] = main_cost(b);
    for (unsigned l = min_match; l <= max_match; ++l)
        model.length[l] = main_cost(l + match_length_bias);
    unsigned longest_distance = 1;
    for (unsigned k = 0; k < distance_codes; ++k)
        longest_distance = std::max<unsigned>(longest_distance, codes.distance_lengths[k]);
    for (unsigned k = 0; k < distance_codes; ++k) {
        // Extra bits count towards the price: distance 301 has v = 300, hence code 9 with 8 extra
        // bits, and a 5-bit code makes that (5 + 8) * 16 = 208.
        unsigned length = codes.distance_only >= 0 ? (k == unsigned(codes.distance_only) ? 0 : 8)
                          : codes.distance_lengths[k] != 0 ? codes.distance_lengths[k]
                                                           : std::min(longest_distance + 2, 16u);
        model.distance[k] = (length + distance_extra_bits(k)) * cost_scale;
    }
}

// Costs of the symbols as their information content in counts, the unused ones
// priced as if seen half a time.
void model_from_counts(const SymbolCounts &counts, CostModel &model)
{
    // The added 0.5 rounds to the nearest sixteenth of a bit: a symbol seen 64 times in 1024 takes
    // log2(16) = 4 bits, a cost of 64.
    auto bits = [](double part, double whole) { return uint32_t(std::log2(whole / part) * cost_scale + 0.5); };
    double total = 0;
    for (unsigned s = 0; s < main_symbols; ++s)
        total += counts.main[s];
    // The half keeps the total above zero and no smaller than the 0.5 given to an unused symbol,
    // so the logarithm is never negative, even with nothing counted.
    total += 0.5;
    auto main_cost = [&](unsigned s) { return bits(counts.main[s] ? double(counts.main[s]) : 0.5, total); };
    for (unsigned b = 0; b < literals; ++b)
        model.literal[b] = main_cost(b);
    for (unsigned l = min_match; l <= max_match; ++l)
        model.length[l] = main_cost(l + match_length_bias);
    // With no matches counted, each code gets log2(0.5 / 0.5) = 0 and is priced by its extra bits
    // alone.
    double matches = 0.5;
    for (unsigned k = 0; k < distance_codes; ++k)
        matches += counts.distance[k];
    for (unsigned k = 0; k < distance_codes; ++k)
        model.distance[k] = bits(counts.distance[k] ? double(counts.distance[k]) : 0.5, matches) +
                            distance_extra_bits(k) * cost_scale;
}

// One parse up to end, started by either run or resume. trees_ takes end as its data size, which
// is what stops matches from running past it. out_ is the caller's writer and must outlive the
// parser.
class OptimalParser {
public:
    OptimalParser(const uint8_t *data, size_t begin, size_t end, BitWriter &out, uint32_t block_limit)
        : data_(data), begin_(begin), end_(end), out_(out), block_limit_(block_limit), trees_(data, end)
    {
    }

    void run(std::vector<OptimalCheckpoint> *checkpoints, std::vector<BlockEnd> *block_ends)
    {
        block_ends_ = block_ends;
        // The window before begin, for matches to reach back into.
        for (size_t pos = begin_ - std::min<size_t>(begin_, window_size); pos < begin_; ++pos)
            trees_.advance(pos, tree_depth, tree_nice, nullptr);
        for (size_t start = begin_; start < end_; start += optimal_chunk) {
            // Taken before the chunk is parsed, so the trees, model and bit count are those just
            // ahead of start. The first chunk gets none, as there is no model yet.
            if (checkpoints && start != begin_)
                checkpoints->push_back(checkpoint(start));
            chunk(start, std::min(end_, start + optimal_chunk));
        }
    }

    // Goes on from a checkpoint of a parse of the same data to a farther end.
    void resume(const OptimalCheckpoint &from)
    {
        // The restored trees already hold the window before start, so nothing is inserted again,
        // and with a model in place chunk skips initial_model.
        BinaryTrees::State trees{from.tree_heads, from.tree_children};
        trees_.restore(trees);
        std::memcpy(&model_, from.model.data(), sizeof model_);
        have_model_ = true;
        for (size_t start = from.start; start < end_; start += optimal_chunk)
            chunk(start, std::min(end_, start + optimal_chunk));
    }

private:
    const uint8_t *data_;
    size_t begin_;
    size_t end_;
    BitWriter &out_;
    uint32_t block_limit_;
    BinaryTrees trees_;
    std::vector<BlockEnd> *block_ends_ = nullptr;
    bool have_model_ = false;
    CostModel model_{};
    std::vector<Match> matches_;
    std::vector<uint32_t> first_;  // matches of position i: [first_[i], first_[i + 1])
    // Cheapest cost from each position to the end of the range parsed. Coding literals alone
    // bounds it at roughly 19 bits a byte, about 80 million for a whole chunk, which fits 32 bits
    // easily.
    std::vector<uint32_t> cost_;
    std::vector<uint16_t> choice_length_;
    std::vector<uint16_t> choice_distance_;

    OptimalCheckpoint checkpoint(size_t start) const
    {
        OptimalCheckpoint at;
        at.start = start;
        at.bits = out_.bit_count();
        BinaryTrees::State trees = trees_.state();
        at.tree_heads = std::move(trees.head);
        at.tree_children = std::move(trees.children);
        // A raw copy of the model, rounded up to whole words; resume copies it back the same way,
        // so both rely on the same CostModel layout.
        at.model.resize((sizeof model_ + sizeof(uint32_t) - 1) / sizeof(uint32_t));
        std::memcpy(at.model.data(), &model_, sizeof model_);
        return at;
    }

    // Fills matches_ and first_ for the chunk. If the first position has two matches and the
    // second none, first_ begins 0, 2, 2; the extra last entry closes the range of the last
    // position.
    void find_matches(size_t start, size_t end)
    {
        matches_.clear();
        first_.assign(end - start + 1, 0);
        size_t skip_to = start;
        for (size_t pos = start; pos < end; ++pos) {
            first_[pos - start] = uint32_t(matches_.size());
            if (pos < skip_to) {
                // Still inserted, so that later positions can match back to it. Its own range
                // stays empty, which leaves parse only a literal there.
                trees_.advance(pos, tree_depth, tree_nice, nullptr);
                continue;
            }
            unsigned found = trees_.advance(pos, tree_depth, tree_nice, &matches_);
            if (found != 0 && matches_.back().length >= tree_nice)
                skip_to = pos + matches_.back().length;  // inside a long match nothing better starts
        }
        first_[end - start] = uint32_t(matches_.size());
    }

    // The cheapest path through [from, to) of the chunk at start, under model_.
    void parse(size_t start, size_t from, size_t to, std::vector<Token> &tokens)
    {
        size_t n = to - from;
        cost_.assign(n + 1, 0);
        choice_length_.assign(n, 0);
        choice_distance_.assign(n, 0);
        // Runs backwards, so cost_[i + l] is final for every step that position i can take.
        for (size_t i = n; i-- > 0;) {
            size_t pos = from + i;
            uint32_t best = model_.literal[data_[pos]] + cost_[i + 1];
            unsigned best_length = 1, best_distance = 0;
            unsigned shorter = min_match - 1;
            size_t room = n - i;
            for (uint32_t m = first_[pos - start]; m < first_[pos - start + 1]; ++m) {
                const Match &match = matches_[m];
                uint32_t distance_cost = model_.distance[distance_code(match.distance - 1u)];
                // Matches are limited by the end of the data, not by this range, so they are cut
                // to the room left. That keeps the path ending exactly at to.
                unsigned longest = std::min<size_t>(match.length, room);
                // Matches come in increasing length, nearer ones first, so each length is tried
                // only with the first match that reaches it. After matches of length 5 at distance
                // 10 and length 9 at distance 500, lengths up to 5 use distance 10 and 6 to 9 use
                // distance 500.
                for (unsigned l = shorter + 1; l <= longest; ++l) {
                    uint32_t c = model_.length[l] + distance_cost + cost_[i + l];
                    if (c < best) {
                        best = c;
                        best_length = l;
                        best_distance = match.distance;
                    }
                }
                shorter = match.length;
                if (shorter >= room)
                    break;
            }
            cost_[i] = best;
            choice_length_[i] = uint16_t(best_length);
            choice_distance_[i] = uint16_t(best_distance);
        }
        tokens.clear();
        // Follows the choices forwards from the start. Length 1 marks a literal, as no match is
        // that short.
        for (size_t i = 0; i < n;) {
            unsigned length = choice_length_[i];
            if (length == 1)
                tokens.push_back(literal_token(data_[from + i]));
            else
                tokens.push_back(match_token(length, choice_distance_[i]));
            i += length;
        }
    }

    // A first model for data with no earlier block: the longest match wherever one is.
    void initial_model(size_t start, size_t end)
    {
        SymbolCounts counts;
        for (size_t pos = start; pos < end;) {
            uint32_t last = first_[pos - start + 1];
            // The last match of a position is its longest. One cut below min_match by the end of
            // the chunk is counted as a literal instead.
            if (last > first_[pos - start] && worth_taking(matches_[last - 1])) {
                const Match &m = matches_[last - 1];
                unsigned length = std::min<size_t>(m.length, end - pos);
                if (length >= min_match) {
                    counts.add(match_token(length, m.distance));
                    pos += length;
                    continue;
                }
            }
            counts.add(literal_token(data_[pos]));
            ++pos;
        }
        BlockCodes codes;
        plan_block(counts, codes);
        model_from_codes(codes, model_);
        have_model_ = true;
    }

    // Parsing a part again can give it more tokens than split_blocks allowed for, so the limit is
    // applied once more: with a limit of 1000, 2500 tokens become blocks of 1000, 1000 and 500,
    // each with its own codes.
    void emit(const std::vector<Token> &tokens)
    {
        for (size_t at = 0; at < tokens.size();) {
            size_t count = std::min<size_t>(tokens.size() - at, block_limit_);
            BlockCodes codes;
            block_cost(tokens.data() + at, count, &codes);
            write_block(out_, tokens.data() + at, count, codes);
            at += count;
        }
    }

    void chunk(size_t start, size_t end)
    {
        find_matches(start, end);
        if (!have_model_)
            initial_model(start, end);
        std::vector<Token> tokens;
        // Each pass parses the whole chunk under the model left by the one before and then sets
        // the costs from what it chose.
        for (unsigned pass = 0; pass < optimal_passes; ++pass) {
            parse(start, start, end, tokens);
            SymbolCounts counts;
            counts.add(tokens.data(), tokens.size());
            model_from_counts(counts, model_);
        }
        std::vector<size_t> cuts = split_blocks(tokens.data(), tokens.size(), block_limit_, split_effort);
        // Each part parsed again under its own codes, as long as that pays.
        size_t token_at = 0, byte_at = start;
        std::vector<Token> best, trial;
        for (size_t cut : cuts) {
            size_t byte_end = byte_at;
            // Cuts are token indices. Adding up the lengths of the tokens gives the bytes the part
            // covers, which parse needs.
            for (size_t t = token_at; t < cut; ++t)
                byte_end += is_match(tokens[t]) ? match_length(tokens[t]) : 1;
            best.assign(tokens.begin() + long(token_at), tokens.begin() + long(cut));
            BlockCodes best_codes;
            uint64_t best_bits = block_cost(best.data(), best.size(), &best_codes);
            for (unsigned pass = 0; pass < refine_passes; ++pass) {
                // The last model set here is also the one the next chunk starts from and a
                // checkpoint stores.
                model_from_codes(best_codes, model_);
                parse(start, byte_at, byte_end, trial);
                BlockCodes trial_codes;
                uint64_t bits = block_cost(trial.data(), trial.size(), &trial_codes);
                // Both parses cover the same bytes, so their bit counts compare directly. A trial
                // that saves nothing is dropped and best stays as it was.
                if (bits >= best_bits)
                    break;
                best.swap(trial);
                best_bits = bits;
                best_codes = trial_codes;
            }
            emit(best);
            // One entry for each part, even where emit had to write it as several blocks.
            if (block_ends_)
                block_ends_->push_back({byte_end, out_.bit_count()});
            token_at = cut;
            byte_at = byte_end;
        }
    }
};

}  // namespace

// A block_limit of 0 means max_block_symbols. The limit counts tokens, not bytes.
void parse_optimal(const uint8_t *data, size_t begin, size_t end, uint32_t block_limit, BitWriter &out,
                   std::vector<OptimalCheckpoint> *checkpoints, std::vector<BlockEnd> *block_ends)
{
    OptimalParser parser(data, begin, end, out, block_limit != 0 ? block_limit : max_block_symbols);
    parser.run(checkpoints, block_ends);
}

// Checkpoints are in rising order of start, so the last that fits saves the most work. The last
// position before the chunk is start - 1, hence the + 1: if max_match were 256, a chunk at 262144
// would need end to be at least 262399. The result points into checkpoints and lasts only as long
// as its elements stay put.
const OptimalCheckpoint *checkpoint_for(const std::vector<OptimalCheckpoint> &checkpoints, size_t end)
{
    // Every position before the chunk must have seen matches as long as the longest
    // (end - position >= max_match), or the trees and matches there differ.
    const OptimalCheckpoint *found = nullptr;
    for (const OptimalCheckpoint &at : checkpoints)
        if (at.start + max_match <= end + 1)
            found = &at;
    return found;
}

// Writes only the bits from from.start on; the from.bits before them are for the caller to supply.
// data must hold the same bytes as in the parse that made the checkpoint, because the restored
// trees refer to them by position.
void resume_optimal(const uint8_t *data, size_t end, uint32_t block_limit, const OptimalCheckpoint &from,
                    BitWriter &out)
{
    OptimalParser parser(data, from.start, end, out, block_limit != 0 ? block_limit : max_block_symbols);
    parser.resume(from);
}

}  // namespace kov::lz
