// call_filter.cpp -- the call operand filter both ways (unpack_stub.asm unfilters).
#include "call_filter.h"

#include <cstddef>

namespace mz {

namespace {

constexpr uint8_t call_opcode = 0xE8;

uint16_t get16(const std::vector<uint8_t> &b, std::size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void put16(std::vector<uint8_t> &b, std::size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// forward: relative to absolute; else back.
void transform(std::vector<uint8_t> &image, bool forward)
{
    for (std::size_t i = 0; i + 5 <= image.size(); ++i) {
        if (image[i] != call_opcode)
            continue;
        uint16_t high = get16(image, i + 3);
        if (high != 0 && high != 0xFFFF)
            continue;
        uint16_t next = uint16_t(i + 5);
        uint16_t low = get16(image, i + 1);
        uint16_t absolute = forward ? uint16_t(low + next) : low;
        // Both directions compute the same absolute, so the same flip undoes itself. A call at
        // 0x100 with operand FFFFFFF0 has next 0x105 and absolute 0x00F5, below next, so the high
        // half FFFF becomes 0000; going back, 0x00F5 yields FFFF and FFF0 again.
        uint16_t wrapped = absolute < next ? 0xFFFF : 0;  // the borrow of absolute - next
        put16(image, i + 1, forward ? absolute : uint16_t(low - next));
        put16(image, i + 3, uint16_t(high ^ wrapped));
        // The operand's bytes differ before and after filtering, so testing an E8 among them would
        // make the two directions pick different places.
        i += 4;
    }
}

}  // namespace

void filter_calls(std::vector<uint8_t> &image) { transform(image, true); }
void unfilter_calls(std::vector<uint8_t> &image) { transform(image, false); }

}  // namespace mz
