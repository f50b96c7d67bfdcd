// fuzz_decoder.cpp -- libFuzzer target: decode_member on any member, from memory and
// from a stream, and the portable loop and the host's wide loop (as the processor
// runs it, and its plain form) against the reference loop on the same bytes.
//
// Input: 3 bytes whose low 17 bits are the original size (little-endian; up to
// 128 KB, several windows), 1 byte whose low 2 bits are the method (0 stored, else
// 1-3), then the member's data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console/progress.h"
#include "decode/code_tables.h"
#include "decode/crc32.h"
#include "decode/lz_decoder.h"
#include "decode/member_decoder.h"
#include "dos/file_services.h"
#include "dos/heap.h"
#include "fuzz_support.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

struct Outcome {
    uint32_t crc;
    int32_t left;
    int32_t position;
};

// How one decoding takes the member: decode_member from memory or from a stream,
// or a chosen loop from memory.
struct Way {
    bool from_stream;
    bool (*loop)();
};

Outcome decode_once(const uint8_t *data, size_t size, uint8_t method, int32_t original, Way way)
{
    static FarPtr symbol_cells = far_alloc(symbol_table_bytes);
    static FarPtr small_cells = far_alloc(small_table_bytes);
    member_input = MemberInput{};
    member_input.left = (int32_t)size;
    member_input.original_size = original;
    if (way.from_stream) {
        member_input.stream = fuzz::open_input(data, size);
    } else {
        member_input.memory = data;
        member_input.memory_end = data + size;
    }
    member_output.file = nullptr;
    if (way.loop == nullptr) {
        decode_member(method == 0 ? MemberData::stored : MemberData::compressed, false);
    } else {
        // decode_member's steps around a chosen loop.
        static uint8_t window[lz_window_size];
        static const MemberSink sink = {write_member_data, show_progress};
        symbol_table = symbol_cells;
        small_table = small_cells;
        member_output.progress_total = original;
        crc_register = crc32_preset;
        decode_lz_member_with(window, sink, way.loop);
        skip_unread_input();
    }
    Outcome o{~crc_register, member_input.left, 0};
    if (way.from_stream) {
        o.position = stream_tell(member_input.stream);
        close_stream(member_input.stream);
    } else {
        o.position = (int32_t)(member_input.memory - data);
    }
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
    // Memory and a stream must give the same: every byte of the input is there.
    Outcome from_memory = decode_once(data, size, method, original, {false, nullptr});
    Outcome from_stream = decode_once(data, size, method, original, {true, nullptr});
    if (std::memcmp(&from_memory, &from_stream, sizeof from_memory) != 0)
        std::abort();
    if (method != 0) {
        // Every loop must agree with the reference loop on everything.
        Outcome reference = decode_once(data, size, method, original, {false, decode_lz_reference});
        for (bool (*loop)() : {decode_lz_portable, decode_lz_wide, decode_lz_wide_plain, decode_lz_wide_literal_runs,
                                decode_lz_wide_mixed}) {
            Outcome other = decode_once(data, size, method, original, {false, loop});
            if (std::memcmp(&reference, &other, sizeof reference) != 0)
                std::abort();
        }
        // The full program's DOS loop takes a stream's bytes from its buffer.
        Outcome quick = decode_once(data, size, method, original, {true, decode_lz_quick});
        if (std::memcmp(&reference, &quick, sizeof reference) != 0)
            std::abort();
    }
    return 0;
}
