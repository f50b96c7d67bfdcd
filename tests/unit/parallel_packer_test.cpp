// parallel_packer_test.cpp -- members packed on several threads: handed back in
// order, with the same bytes whatever the thread count, and memory held in bounds.
#include <gtest/gtest.h>

#include <random>

#include "compressor.h"
#include "decode_harness.h"
#include "parallel_packer.h"

namespace {

using kov::Bytes;
using kov::MemberSpec;

// Builds compressible test data that depends only on the size and the seed. The generator's
// sequence is fixed by the C++ standard, and plain remainders are used on it, so the bytes are the
// same with every library. Each phrase has 8 to 47 letters, and the last one is cut to reach the
// exact size.
Bytes mixed(size_t size, uint32_t seed)
{
    // Phrases drawn from a small set, with noise between: matches near and far.
    std::mt19937 random(seed);
    std::vector<Bytes> phrases;
    for (int i = 0; i < 64; ++i) {
        Bytes p(8 + random() % 40);
        for (uint8_t &b : p)
            b = uint8_t('a' + random() % 26);
        phrases.push_back(p);
    }
    Bytes out;
    while (out.size() < size) {
        const Bytes &p = phrases[random() % phrases.size()];
        out.insert(out.end(), p.begin(), p.end());
        out.push_back(uint8_t(random()));
    }
    out.resize(size);
    return out;
}

struct Input {
    const char *name;
    Bytes content;
    uint8_t method;
};

std::vector<Input> inputs()
{
    std::vector<Input> list;
    list.push_back({"FOLDER", {}, 0});
    list.push_back({"EMPTY.TXT", {}, 1});
    list.push_back({"TWO.BIN", mixed(kov::segment_bytes + 70000, 1), 1});  // two segments
    list.push_back({"SMALL.TXT", mixed(3000, 2), 2});
    Bytes noise(4000);
    std::mt19937 random(3);
    for (uint8_t &b : noise)
        b = uint8_t(random());
    list.push_back({"NOISE.BIN", noise, 1});  // does not shrink: stored
    list.push_back({"THREE.BIN", mixed(2 * kov::segment_bytes + 5, 4), 3});
    list.push_back({"LAZY.BIN", mixed(kov::segment_bytes + 1, 5), 2});
    return list;
}

// Packs the list and collects the results in the order of delivery. The callback appends without a
// lock, so it relies on members being handed over one at a time. finish() must come before the
// return, as members may still be in work until then.
std::vector<MemberSpec> pack(const std::vector<Input> &list, unsigned threads, size_t bound = 64 << 20)
{
    std::vector<MemberSpec> out;
    kov::ParallelPacker packer(threads, [&](MemberSpec &&m) { out.push_back(std::move(m)); }, bound);
    for (const Input &input : list)
        packer.add(kov::stored_member(input.name, input.content), input.method, false);
    packer.finish();
    return out;
}

TEST(ParallelPacker, SameMembersInOrderForAnyThreadCount)
{
    std::vector<Input> list = inputs();
    // The reference comes from compressing each member directly, without the packer. Comparing
    // thread counts only with each other would miss an error common to them all.
    std::vector<MemberSpec> expected;
    for (const Input &input : list)
        expected.push_back(kov::compressed_member(input.name, input.content, input.method));
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<MemberSpec> got = pack(list, threads);
        ASSERT_EQ(got.size(), list.size()) << threads;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(got[i].name, expected[i].name) << threads;
            EXPECT_EQ(got[i].method, expected[i].method) << list[i].name << ", " << threads << " threads";
            EXPECT_EQ(got[i].data, expected[i].data) << list[i].name << ", " << threads << " threads";
            EXPECT_EQ(got[i].original_size, expected[i].original_size) << list[i].name;
            EXPECT_EQ(got[i].file_crc, expected[i].file_crc) << list[i].name;
        }
    }
    EXPECT_EQ(expected[4].method, 0);  // the noise is stored
}

// Equal bytes alone do not prove that joined segments form a readable stream, so every member
// longer than one segment is decoded and compared with its content.
TEST(ParallelPacker, SegmentedMembersDecode)
{
    std::vector<Input> list = inputs();
    std::vector<MemberSpec> got = pack(list, 4);
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].content.size() <= kov::segment_bytes)
            continue;
        EXPECT_NE(got[i].method, 0) << list[i].name;
        EXPECT_TRUE(harness::decode_spec(got[i]).ok(list[i].content)) << list[i].name;
    }
}

TEST(ParallelPacker, HoldsAtMostItsBoundAndOneMember)
{
    // The 20 members come to 1000000 bytes, while at most 120000 + 50000 = 170000 may be held
    // after any add. An add that queued without limit would soon exceed this.
    constexpr size_t member_size = 50000, bound = 120000;
    size_t delivered = 0;
    kov::ParallelPacker packer(4, [&](MemberSpec &&) { ++delivered; }, bound);
    for (int i = 0; i < 20; ++i) {
        packer.add(kov::stored_member("M", mixed(member_size, uint32_t(10 + i))), 3, false);
        EXPECT_LE(packer.held_bytes(), bound + member_size) << i;
    }
    packer.finish();
    EXPECT_EQ(delivered, 20u);
    EXPECT_EQ(packer.held_bytes(), 0u);
}

}  // namespace
