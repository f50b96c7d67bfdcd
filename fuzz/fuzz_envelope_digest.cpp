// fuzz_envelope_digest.cpp -- libFuzzer target: the envelope digest's byte loop against
// a chain of single bytes and a step written here from the digest's definition, over
// runs of every length, at any offset of a far block and through a stream's buffer.
//
// Input: two bytes that seed the run lengths and the stream's buffer size, then the
// bytes digested.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypt/envelope_constants.h"
#include "crypt/envelope_digest.h"
#include "decode/crc32.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "fuzz_support.h"

namespace {

// The digest of one byte as its definition reads: three CRC-32 steps, the odd factor,
// and w2's split rotation (high half left, one bit across each way, low half right).
void reference_byte(uint32_t w[4], uint8_t byte)
{
    auto step = [](uint32_t value, uint8_t in) { return (value >> 8) ^ crc32_table[(value ^ in) & 0xFFu]; };
    w[3] = step(w[3], byte);
    w[0] = step(w[0] ^ w[1], (uint8_t)(byte ^ w[2]));
    w[1] = w[1] * (w[0] | (uint32_t)byte << 8 | digest_odd_mask) + digest_addend;
    uint32_t sum = step(w[1], (uint8_t)w[0]) + w[2] + w[0];
    uint8_t turn = digest_rotation_of(byte);
    uint32_t high = sum >> 16, low = sum & 0xFFFFu;
    high = (high << turn | high >> (16 - turn)) & 0xFFFFu;
    uint32_t up = low & 1u, down = high >> 15;
    high = (high << 1 | up) & 0xFFFFu;
    low = low >> 1 | down << 15;
    low = (low >> turn | low << (16 - turn)) & 0xFFFFu;
    w[2] = high << 16 | low;
}

// A small generator for the run lengths, seeded by the input.
struct Runs {
    uint32_t state;
    uint16_t next(uint16_t left)
    {
        state = state * 1103515245u + 12345u;
        uint16_t pick = (uint16_t)(state >> 16);
        uint16_t length = (pick & 0x8000u) ? pick % 8u : (pick & 0x4000u) ? pick % 70u : pick % 1500u;
        return length < left ? length : left;
    }
};

bool same(const EnvelopeDigest &a, const EnvelopeDigest &b) { return std::memcmp(a.w, b.w, sizeof a.w) == 0; }

void check(bool held)
{
    if (!held)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start_core();
    if (size < 2 || size > 60000)
        return 0;
    const uint8_t *bytes = data + 2;
    uint16_t count = (uint16_t)(size - 2);

    EnvelopeDigest whole, single, runs, streamed;
    uint32_t reference[4] = {digest_seed[0], digest_seed[1], digest_seed[2], crc32_preset};
    digest_start(whole);
    digest_bytes(whole, bytes, count);
    digest_start(single);
    for (uint16_t i = 0; i < count; ++i) {
        digest_byte(single, bytes[i]);
        reference_byte(reference, bytes[i]);
    }
    check(same(whole, single));
    check(std::memcmp(whole.w, reference, sizeof reference) == 0);

    // Runs of a far block that holds the bytes after a gap, as the stream's buffer does.
    Runs lengths{(uint32_t)data[0] << 8 | data[1]};
    uint16_t gap = data[0] % 17u;
    FarPtr block = far_alloc((uint16_t)(gap + count + 1u));
    check(!far_is_null(block));
    if (count > 0)
        far_copy_in(far_offset(block, gap), bytes, count);
    digest_start(runs);
    for (uint16_t done = 0; done < count;) {
        uint16_t run = lengths.next((uint16_t)(count - done));
        if (run & 1u)
            digest_bytes(runs, bytes + done, run);
        else
            digest_far_bytes(runs, block, (uint16_t)(gap + done), run);
        done = (uint16_t)(done + run);
    }
    far_release(block);
    check(same(whole, runs));

    // Through a stream whose buffer size the input picks, and a count past the end.
    Stream *stream = fuzz::open_input(bytes, count);
    check(stream_set_buffer(stream, (uint16_t)(1u + (data[1] * 37u + data[0]) % 9000u)));
    digest_start(streamed);
    digest_stream(streamed, stream, (uint32_t)count + data[0]);
    stream_close(stream);
    check(same(whole, streamed));

    digest_finish(whole);
    digest_finish(single);
    check(same(whole, single));
    return 0;
}
