// image_packer.h -- packing a DOS program's load image for unpack_stub.asm: LZ77
// over the whole image with gamma-coded lengths and offset bytes, parsed for the
// fewest bits.
#pragma once
#include <cstdint>
#include <vector>

namespace mz {

using Bytes = std::vector<uint8_t>;

// The packed form of image (at most 65280 bytes), ending with the end code.
Bytes pack_image(const Bytes &image);
// What the stub's loop makes of packed: the image again (for the tests).
Bytes unpack_image(const Bytes &packed);

}  // namespace mz
