// image_unpacker.cpp -- the reference unpacker: unpack_stub.asm step by step, with
// checks the stub does without (mzexe runs it on every image it packs).
#include "call_filter.h"
#include "image_model.h"
#include "image_packer.h"
#include "range_coder.h"

#include <stdexcept>

namespace mz {

namespace {

// Reads must come in the order in which the put_ functions of image_model.h emit bits, since
// nothing in the stream marks where a symbol starts.
class ModelReader {
public:
    explicit ModelReader(const Bytes &packed, size_t at)
        : decoder_(packed, at), probabilities_(model::area_bytes / 4, initial_probability)
    {
    }
    uint32_t direct(uint32_t count) { return decoder_.decode_direct(count); }
    uint32_t bit(uint32_t context) { return decoder_.decode(probabilities_.at(context / 4)); }
    // The bits 1, 1, 0 give k = 2; then 0 and 1 take the value from 1 through 2 to 5.
    uint32_t gamma(uint32_t unary)
    {
        uint32_t k = 0;
        while (bit(unary + 4 * k)) {
            // The unary part has 16 contexts, so k stops at 15 and the largest number is 65535.
            if (++k > 15)
                throw std::runtime_error("a number in the packed image is too long");
        }
        return bits(1, model::gamma_row(unary, k), k);
    }
    // value with count more bits below it, from the row of contexts at row.
    uint32_t bits(uint32_t value, uint32_t row, uint32_t count)
    {
        for (uint32_t j = count; j-- > 0;)
            value = value * 2 + bit(row + 4 * j);
        return value;
    }

private:
    RangeDecoder decoder_;
    std::vector<uint16_t> probabilities_;
};

}  // namespace

Bytes unpack_image(const Bytes &packed)
{
    using namespace model;
    if (packed.size() < 2)
        throw std::runtime_error("packed image ends early");
    size_t length = packed[0] | size_t(packed[1]) << 8;
    Bytes out;
    if (length == 0)
        return out;
    if (packed.size() < 3)
        throw std::runtime_error("packed image ends early");
    out.push_back(packed[2]);
    ModelReader in(packed, 3);
    Kind previous = kind_literal;
    uint32_t last_offset = 0;
    while (out.size() < length) {
        if (!in.bit(is_match + 4 * previous)) {
            uint32_t tree = literal_tree(out.back());
            bool matched = previous != kind_literal;
            uint8_t match_byte = matched ? out[out.size() - last_offset] : 0;
            uint32_t node = 1;
            for (int i = 7; i >= 0; --i) {
                uint32_t context = node;
                uint32_t match_bit = (match_byte >> i) & 1u;
                if (matched)
                    context += 0x100 + (match_bit << 8);
                uint32_t bit = in.bit(tree + 4 * context);
                // After the first differing bit this stays false, so the byte's remaining bits use
                // the plain node as context, as in put_literal.
                matched = matched && bit == match_bit;
                node = node * 2 + bit;
            }
            // node has grown from 1 to 256 plus the byte; the cast drops the leading 1.
            out.push_back(uint8_t(node));
            previous = kind_literal;
            continue;
        }
        uint32_t count;
        if (in.bit(is_rep + 4 * previous)) {
            count = in.gamma(rep_length);
            previous = kind_rep;
        } else {
            // The gamma number is at least 1, so count is at least 2 and count - 2 below cannot
            // wrap.
            count = in.gamma(match_length) + 1;
            uint32_t tree = offset_slot + 1024 * (count - 2 < 3 ? count - 2 : 3);
            uint32_t node = slot_tree_start;
            while (node < 256)
                node = node * 2 + in.bit(tree + 4 * node);
            uint32_t slot = node - 256;
            uint32_t v = slot;
            // Slot 7 has two bits below it: 3 << 2 is 12, and direct bits 01 make v 13, an offset
            // of 14.
            if (uint32_t below = bits_below_slot(slot); below > 0)
                v = (2 | (slot & 1u)) << below | in.direct(below);
            last_offset = v + 1;
            previous = kind_match;
        }
        // The offset is still 0 when a rep comes before the first match.
        if (last_offset == 0 || last_offset > out.size())
            throw std::runtime_error("a match reaches before the image");
        if (count > length - out.size())
            throw std::runtime_error("a match runs past the image");
        // The copy goes byte by byte because the offset may be less than count: offset 2 and count
        // 5 after AB append ABABA.
        for (uint32_t k = 0; k < count; ++k)
            out.push_back(out[out.size() - last_offset]);
    }
    // This waits for the whole image, because matches and literal contexts refer to the filtered
    // bytes.
    unfilter_calls(out);
    return out;
}

}  // namespace mz
