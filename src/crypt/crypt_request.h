// crypt_request.h -- the external encryption module's file layout and its request
// block, as the module sees them. The self-extractor and kovpack share these, so
// both sides call a module the same way.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "dos/text.h"

enum CryptFunction : uint16_t { crypt_start = 1, crypt_encrypt = 2, crypt_decrypt = 3 };

// A far address as the module reads it: offset, then segment.
struct ModuleAddress {
    uint16_t offset;
    uint16_t segment;
};

// The request block, CX:DX when the module is entered (little-endian, packed as the
// module expects; the static_asserts hold the offsets).
struct CryptRequest {
    uint16_t function;             // CryptFunction
    uint16_t byte_count;           // bytes to transform (encrypt, decrypt)
    ModuleAddress data_address;    // the bytes, transformed in place (encrypt, decrypt)
    ModuleAddress password_address;  // zero-terminated (start)
    uint32_t header_stamp;         // DOS date-time of the header read last (start)
    uint32_t modifier;             // the modifier byte, sign-extended (start)
    uint16_t result;               // 0 before every call; start: the module's version
    ModuleAddress return_address;  // where the module jumps (far) when it is done
};
static_assert(offsetof(CryptRequest, function) == 0 && offsetof(CryptRequest, byte_count) == 2 &&
                  offsetof(CryptRequest, data_address) == 4 && offsetof(CryptRequest, password_address) == 8 &&
                  offsetof(CryptRequest, header_stamp) == 12 && offsetof(CryptRequest, modifier) == 16 &&
                  offsetof(CryptRequest, result) == 20 && offsetof(CryptRequest, return_address) == 22,
              "the module reads the request at these offsets");
// The bytes the module sees (the struct itself may carry padding after them).
constexpr uint16_t crypt_request_bytes = offsetof(CryptRequest, return_address) + sizeof(ModuleAddress);

// The module file: a flat image of at most 65535 bytes, loaded at this offset of its
// segment. The marker text, its NUL and then the 16-bit entry offset stand in it.
constexpr uint16_t module_image_offset = 256;
constexpr char module_marker[] = "Signature to search";
constexpr uint16_t module_marker_bytes = sizeof module_marker;  // the NUL included
// The far block holds the image plus this much: 16 for the alignment, 256 below the
// image, the module's own data and its stack above it.
constexpr uint16_t module_block_extra = 1296;
constexpr uint16_t module_stack_extra = 1248;  // the stack starts at L + this, down to a multiple of 4

// Finds the marker in image[0, length) and reads the entry offset after its NUL from
// image, which must hold 2 bytes past length. False when the marker is missing.
inline bool find_module_entry(const uint8_t *image, uint16_t length, uint16_t &entry)
{
    for (uint32_t at = 0; at + module_marker_bytes <= length; ++at)
        if (memcmp(image + at, module_marker, module_marker_bytes) == 0) {
            entry = (uint16_t)(image[at + module_marker_bytes] | (image[at + module_marker_bytes + 1] << 8));
            return true;
        }
    return false;
}

// The initial stack offset of a module image of length bytes.
inline uint16_t module_stack_offset(uint16_t length) { return (uint16_t)((length + (uint32_t)module_stack_extra) & ~3u); }
