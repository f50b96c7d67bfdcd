// image_packer.h -- packing a DOS program's load image for unpack_stub.asm: the
// call filter, then LZ77 through an adaptive binary range coder (image_model.h),
// parsed for the fewest bits at the coder's prices.
//
// The packed form: the image's length (2 bytes, low first), its first byte as it
// stands (when there is one), then the range coder's bytes for the rest.
#pragma once
#include <cstdint>
#include <vector>

namespace mz {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t largest_image = 65280;

// The packed form of image (at most largest_image bytes).
Bytes pack_image(const Bytes &image);
// What the stub makes of packed: the image again (throws on a damaged one).
Bytes unpack_image(const Bytes &packed);

}  // namespace mz
