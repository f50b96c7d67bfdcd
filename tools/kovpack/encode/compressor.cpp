// compressor.cpp -- the data cut into segments, each handed to its method's parser,
// and the segments' bits joined into one stream.
#include "compressor.h"

#include <algorithm>

#include "chain_parser.h"
#include "optimal_parser.h"

namespace kov {

size_t segment_count(size_t size) { return (size + segment_bytes - 1) / segment_bytes; }

lz::BitString compress_window(const uint8_t *window, size_t history, size_t length, const CompressOptions &options)
{
    // The parsers look no farther back than the format's window: more history is dropped,
    // so that positions stay small and equal wherever the window came from.
    size_t kept = std::min<size_t>(history, lz::window_size);
    const uint8_t *data = window + (history - kept);
    uint32_t limit = std::min<uint32_t>(options.block_symbols, lz::max_block_symbols);
    lz::BitWriter out;
    if (options.method <= 1)
        lz::parse_optimal(data, kept, kept + length, limit, out);
    else
        lz::parse_with_chains(data, kept, kept + length, options.method == 2 ? lz::lazy_effort : lz::greedy_effort,
                              limit, out);
    return out.take();
}

lz::BitString compress_segment(const uint8_t *data, size_t size, size_t index, const CompressOptions &options)
{
    size_t begin = index * segment_bytes;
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
