// fuzz_decoder.cpp -- libFuzzer target: decode_member on any compressed member, and
// the portable loop and the host's wide loop (as the processor runs it, and its
// plain form) against the reference loop on the same bytes.
//
// Input: 3 bytes whose low 17 bits are the original size (little-endian; up to
// 128 KB, several windows), 1 byte whose low 2 bits are the method (0 stored, else
// 1-3), then the member's data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/header_reader.h"
#include "console/progress.h"
#include "crypt/decryption.h"
#include "decode/crc32.h"
#include "decode/lz_decoder.h"
#include "decode/member_decoder.h"
#include "dos/file_services.h"
#include "fuzz_support.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

struct Outcome {
    uint32_t crc;
    int32_t left;
    int32_t position;
};

Outcome decode_once(const uint8_t *data, size_t size, uint8_t method, int32_t original, bool (*loop)())
{
    archive_file = fuzz::open_input(data, size);
    header = FileHeader{};
    header.method = method;
    header.original_size = original;
    header.compressed_size = (int32_t)size;
    output_file = nullptr;
    if (loop == nullptr) {
        decode_member();
    } else {
        // decode_member's steps around a chosen loop.
        static uint8_t window[lz_window_size];
        static const MemberSink sink = {write_member_data, show_progress, decrypt_bytes};
        progress_total = original;
        crc_register = crc32_preset;
        decode_lz_member_with(window, sink, loop);
        skip_member_data();
    }
    Outcome o{~crc_register, header.compressed_size, stream_tell(archive_file)};
    close_stream(archive_file);
    archive_file = nullptr;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start_core();
    if (size < 4)
        return 0;
    int32_t original = (int32_t)(data[0] | data[1] << 8 | (data[2] & 1) << 16);
    uint8_t method = data[3] & 3;
    data += 4;
    size -= 4;
    decode_once(data, size, method, original, nullptr);
    if (method != 0) {
        // Every loop must agree with the reference loop on everything.
        Outcome reference = decode_once(data, size, method, original, decode_lz_reference);
        for (bool (*loop)() : {decode_lz_portable, decode_lz_wide, decode_lz_wide_plain}) {
            Outcome other = decode_once(data, size, method, original, loop);
            if (std::memcmp(&reference, &other, sizeof reference) != 0)
                std::abort();
        }
    }
    return 0;
}
