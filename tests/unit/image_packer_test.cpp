// image_packer_test.cpp -- the DOS program packer: round trips of awkward images
// and of the real programs, the call filter both ways, damaged packed images, and
// the stub's copy of the context layout against image_model.h.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "call_filter.h"
#include "image_model.h"
#include "image_packer.h"

namespace {

using mz::Bytes;

Bytes random_bytes(size_t n, uint32_t seed)
{
    Bytes bytes(n);
    std::mt19937 random(seed);
    for (uint8_t &b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Bytes drawn from a few values, many of them E8 and call-like operands.
Bytes call_heavy_bytes(size_t n, uint32_t seed)
{
    static const uint8_t values[] = {0xE8, 0x00, 0xFF, 0x66, 0x12, 0xE8, 0x00, 0xFF};
    Bytes bytes(n);
    std::mt19937 random(seed);
    for (uint8_t &b : bytes)
        b = values[random() % sizeof values];
    return bytes;
}

Bytes text_bytes(size_t n)
{
    std::string text;
    for (int line = 0; text.size() < n; ++line)
        text += "Line " + std::to_string(line * 7919 % 1000) + " of a sample that repeats itself.\r\n";
    return Bytes(text.begin(), text.begin() + long(n));
}

// 16-bit code's shape: calls through 66 E8 with 32-bit operands, to a few targets.
Bytes code_like_bytes(size_t n, uint32_t seed)
{
    Bytes bytes;
    std::mt19937 random(seed);
    while (bytes.size() + 8 <= n) {
        uint32_t target = 0x100 * (random() % 8);
        uint32_t next = uint32_t(bytes.size() + 6);
        uint32_t relative = target - next;
        bytes.insert(bytes.end(), {0x66, 0xE8, uint8_t(relative), uint8_t(relative >> 8), uint8_t(relative >> 16),
                                   uint8_t(relative >> 24), 0x89, uint8_t(random() % 4)});
    }
    bytes.resize(n, 0x90);
    return bytes;
}

Bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RoundTrip {
    const char *name;
    Bytes image;
};

TEST(ImagePacker, AwkwardImagesUnpackToThemselves)
{
    const RoundTrip cases[] = {
        {"empty", {}},
        {"one byte", {0x9C}},
        {"two bytes", {0xE8, 0xE8}},
        {"an E8 with too few bytes after it", {0x90, 0xE8, 0x00, 0x00, 0x00}},
        {"an E8 just fitting at the end", {0x90, 0xE8, 0x34, 0x12, 0x00, 0x00}},
        {"zeros up to the largest image", Bytes(mz::largest_image, 0)},
        {"one value", Bytes(30000, 0xE8)},
        {"random", random_bytes(20000, 1)},
        {"random up to the largest image", random_bytes(mz::largest_image, 2)},
        {"calls everywhere", call_heavy_bytes(30000, 3)},
        {"text", text_bytes(12000)},
        {"code-like", code_like_bytes(30000, 4)},
        {"a short repeat", {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4}},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes packed = mz::pack_image(c.image);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0] | packed[1] << 8, int(c.image.size()));
        EXPECT_EQ(mz::unpack_image(packed), c.image);
    }
}

TEST(ImagePacker, RepeatsPackSmallAndTooLargeImagesAreRefused)
{
    EXPECT_LT(mz::pack_image(Bytes(mz::largest_image, 0)).size(), 128u);
    EXPECT_LT(mz::pack_image(text_bytes(12000)).size(), 2000u);
    EXPECT_THROW(mz::pack_image(Bytes(mz::largest_image + 1, 0)), std::runtime_error);
}

// The programs of the DOS build: the measuring variants and RUNCHECK are plain EXEs
// (their load image after the 32-byte header); the programs themselves are packed,
// and the reference unpacker must agree with the packer about them.
TEST(ImagePacker, TheDosProgramsRoundTrip)
{
    const std::string dos = KOV_DOS16_DIR;
    int seen = 0;
    for (const char *plain : {"KOVSFXD.EXE", "KOVSFXVD.EXE", "RUNCHECK.EXE"}) {
        Bytes exe = read_file(dos + "/" + plain);
        if (exe.size() <= 32)
            continue;
        SCOPED_TRACE(plain);
        ++seen;
        Bytes image(exe.begin() + 32, exe.end());
        EXPECT_EQ(mz::unpack_image(mz::pack_image(image)), image);
    }
    for (const char *packed_exe : {"KOVSFX.EXE", "KOVSFXV.EXE"}) {
        Bytes exe = read_file(dos + "/" + packed_exe);
        if (exe.size() <= 48)
            continue;
        SCOPED_TRACE(packed_exe);
        ++seen;
        size_t packed_start = 32 + size_t(exe[32 + 6] | exe[32 + 7] << 8);  // the stub's packed_start
        ASSERT_LT(packed_start, exe.size());
        Bytes packed(exe.begin() + long(packed_start), exe.end());
        Bytes image = mz::unpack_image(packed);
        EXPECT_EQ(mz::pack_image(image), packed);
    }
    if (seen == 0)
        GTEST_SKIP() << "no DOS build in " << dos;
}

TEST(ImagePacker, DamagedImagesAreRefusedOrStayInBounds)
{
    Bytes image = code_like_bytes(6000, 5);
    Bytes text = text_bytes(6000);
    image.insert(image.end(), text.begin(), text.end());
    const Bytes packed = mz::pack_image(image);
    for (size_t keep : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(6), packed.size() / 2, packed.size() - 2})
        EXPECT_THROW(mz::unpack_image(Bytes(packed.begin(), packed.begin() + long(keep))), std::runtime_error)
            << "kept " << keep;
    // Any damage past the header: an error, or an image of the stated length.
    std::mt19937 random(6);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes damaged = packed;
        damaged[3 + random() % (damaged.size() - 3)] ^= uint8_t(1u << (random() % 8));
        try {
            EXPECT_EQ(mz::unpack_image(damaged).size(), image.size());
        } catch (const std::runtime_error &) {
        }
    }
}

TEST(CallFilter, CallsBecomeAbsoluteAndEverythingComesBack)
{
    // Two calls of one target from different places: the same bytes once filtered.
    Bytes image(0x400, 0x90);
    auto put_call = [&](size_t at, uint32_t target) {
        uint32_t relative = target - uint32_t(at + 5);
        image[at] = 0xE8;
        for (int i = 0; i < 4; ++i)
            image[at + 1 + i] = uint8_t(relative >> 8 * i);
    };
    put_call(0x10, 0x300);  // forwards
    put_call(0x380, 0x300); // backwards: a high word of FFFF
    Bytes filtered = image;
    mz::filter_calls(filtered);
    EXPECT_EQ(Bytes(filtered.begin() + 0x10, filtered.begin() + 0x15), Bytes({0xE8, 0x00, 0x03, 0x00, 0x00}));
    EXPECT_EQ(Bytes(filtered.begin() + 0x380, filtered.begin() + 0x385), Bytes({0xE8, 0x00, 0x03, 0x00, 0x00}));
    mz::unfilter_calls(filtered);
    EXPECT_EQ(filtered, image);

    for (uint32_t seed = 0; seed < 20; ++seed) {
        Bytes bytes = call_heavy_bytes(1 + seed * 97, seed);
        Bytes copy = bytes;
        mz::filter_calls(copy);
        mz::unfilter_calls(copy);
        EXPECT_EQ(copy, bytes) << "seed " << seed;
    }
}

// unpack_stub.asm names the contexts' byte offsets too: they must be image_model.h's.
TEST(ImagePacker, TheStubKeepsTheModelsLayout)
{
    std::ifstream in(KOV_UNPACK_STUB_ASM);
    ASSERT_TRUE(in) << KOV_UNPACK_STUB_ASM;
    std::map<std::string, long> equates;
    std::regex equate(R"(^(\w+)\s+equ\s+(\d+)\b)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, equate))
            equates[m[1]] = std::stol(m[2]);
    }
    using namespace mz::model;
    const std::pair<const char *, long> expected[] = {
        {"IS_MATCH", is_match},
        {"IS_REP", is_rep},
        {"MATCH_LENGTH", match_length},
        {"REP_LENGTH", rep_length},
        {"GAMMA_ROWS", long(17 * match_length) - long(gamma_row(match_length, 0))},
        {"OFFSET_SLOT", offset_slot},
        {"LITERAL", literal},
        {"AREA_BYTES", area_bytes},
    };
    for (const auto &[name, value] : expected) {
        ASSERT_TRUE(equates.count(name)) << name << " missing from the stub";
        EXPECT_EQ(equates[name], value) << name;
    }
}

}  // namespace
