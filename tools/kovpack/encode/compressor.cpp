// compressor.cpp -- the data cut into segments, each handed to its method's parser,
// and the segments' bits joined into one stream.
#include "compressor.h"

#include <algorithm>

#include "chain_parser.h"
#include "optimal_parser.h"

namespace kov {

// Cuts data into segments of 1 MiB, codes each with the parser its method selects and joins the
// bits into one stream. Whole data passes through compress_data, compress_segment, compress_window
// and join_segments in turn. A second path serves repeated trials: compress_resumable keeps the
// checkpoints of a parse, and compress_prefix later restarts from one of them. The member
// functions at the end keep the packed stream only where it is smaller than the content.
size_t segment_count(size_t size) { return (size + segment_bytes - 1) / segment_bytes; }

namespace {

// The parsers look no farther back than the format's window: more history is dropped,
// so that positions stay small and equal wherever the window came from.
size_t kept_history(size_t history) { return std::min<size_t>(history, lz::window_size); }

// Caps the count at max_block_symbols. Zero passes through unchanged and leaves the block size to
// the parser.
uint32_t block_limit(const CompressOptions &options)
{
    return std::min<uint32_t>(options.block_symbols, lz::max_block_symbols);
}

lz::BitString code_window(const uint8_t *window, size_t history, size_t length, const CompressOptions &options,
                          ResumableBits *resumable)
{
    // The parser counts positions from data, so the run starts at kept, not at history.
    // Checkpoints stay in these positions.
    size_t kept = kept_history(history);
    const uint8_t *data = window + (history - kept);
    lz::BitWriter out;
    if (options.method > 1) {
        lz::parse_with_chains(data, kept, kept + length, options.method == 2 ? lz::lazy_effort : lz::greedy_effort,
                              block_limit(options), out);
    } else if (!resumable) {
        lz::parse_optimal(data, kept, kept + length, block_limit(options), out);
    } else {
        lz::parse_optimal(data, kept, kept + length, block_limit(options), out, &resumable->checkpoints,
                          &resumable->block_ends);
        // From parser positions to positions in the run: with kept 100, an end at 150 becomes 50.
        for (lz::BlockEnd &at : resumable->block_ends)
            at.end -= kept;
    }
    return out.take();
}

// The first count bits of bits.
lz::BitString first_bits(const lz::BitString &bits, uint64_t count)
{
    lz::BitString first;
    first.bits = count;
    first.bytes.assign(bits.bytes.begin(), bits.bytes.begin() + long((count + 7) / 8));
    // Bits fill a byte from the top. For count 13, two bytes are copied and rest is 5, so the mask
    // 0xF8 clears the last three bits, which belong to later symbols.
    if (unsigned rest = unsigned(count % 8))
        first.bytes.back() &= uint8_t(0xFF << (8 - rest));
    return first;
}

}  // namespace

lz::BitString compress_window(const uint8_t *window, size_t history, size_t length, const CompressOptions &options)
{
    return code_window(window, history, length, options, nullptr);
}

ResumableBits compress_resumable(const uint8_t *window, size_t history, size_t length,
                                 const CompressOptions &options)
{
    ResumableBits coded;
    coded.bits = code_window(window, history, length, options, &coded);
    return coded;
}

lz::BitString compress_prefix(const ResumableBits &whole, const uint8_t *window, size_t history, size_t length,
                              const CompressOptions &options)
{
    size_t kept = kept_history(history);
    // Checkpoints count the kept history too, so the length sought must include it; whole must
    // come from the same history and options.
    const lz::OptimalCheckpoint *from = lz::checkpoint_for(whole.checkpoints, kept + length);
    if (!from)
        return compress_window(window, history, length, options);
    lz::BitWriter out;
    // The bits up to the checkpoint are reused as they are; parsing goes on from there.
    out.append(first_bits(whole.bits, from->bits));
    lz::resume_optimal(window + (history - kept), kept + length, block_limit(options), *from, out);
    return out.take();
}

lz::BitString compress_segment(const uint8_t *data, size_t size, size_t index, const CompressOptions &options)
{
    size_t begin = index * segment_bytes;
    // The last segment may be short. A begin beyond size would make end - begin wrap around, so
    // index must stay below segment_count(size).
    size_t end = std::min(size, begin + segment_bytes);
    return compress_window(data, begin, end - begin, options);
}

Bytes join_segments(std::vector<lz::BitString> segments, const CompressOptions &options)
{
    Bytes bytes;
    if (segments.size() == 1) {
        bytes = std::move(segments[0].bytes);  // already padded with zeros
    } else {
        lz::BitWriter out;
        for (const lz::BitString &segment : segments)
            out.append(segment);
        bytes = out.finish();
    }
    // Done only after joining: zeros at the end of an earlier segment are followed by more bits
    // and must stay.
    if (options.trim_trailing_zeros)
        while (!bytes.empty() && bytes.back() == 0)
            bytes.pop_back();
    return bytes;
}

Bytes compress_data(const uint8_t *data, size_t size, const CompressOptions &options)
{
    std::vector<lz::BitString> segments;
    for (size_t i = 0; i < segment_count(size); ++i)
        segments.push_back(compress_segment(data, size, i, options));
    return join_segments(std::move(segments), options);
}

Bytes compress_data(const Bytes &data, int method)
{
    CompressOptions options;
    options.method = method;
    return compress_data(data.data(), data.size(), options);
}

CompressOptions member_options(uint8_t method, bool keep_trailing_zeros)
{
    CompressOptions options;
    options.method = method;
    options.trim_trailing_zeros = !keep_trailing_zeros;
    return options;
}

void take_packed(MemberSpec &member, uint8_t method, Bytes packed)
{
    // A reference to the member's own data, so its size and checksum must be taken before packed
    // is moved over it. A stream of equal size leaves the member unchanged.
    const Bytes &content = member.data;
    if (method == 0 || content.empty() || packed.size() >= content.size())
        return;
    member.method = method;
    member.original_size = uint32_t(content.size());
    member.file_crc = crc32_of(content);
    member.data = std::move(packed);
}

MemberSpec compressed_member(const std::string &name, const Bytes &content, uint8_t method, bool keep_trailing_zeros)
{
    MemberSpec member = stored_member(name, content);
    if (method == 0 || content.empty())
        return member;
    CompressOptions options = member_options(method, keep_trailing_zeros);
    take_packed(member, method, compress_data(content.data(), content.size(), options));
    return member;
}

}  // namespace kov
