// envelope_test.cpp -- the envelope digest, the signature transform and its inverse,
// the text scramble and the block check, sealing, and verification of sealed files
// with damage in every part of them.
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "archive/header_reader.h"
#include "crypt/envelope.h"
#include "crypt/envelope_constants.h"
#include "crypt/envelope_digest.h"
#include "crypt/signature_transform.h"
#include "decode/crc32.h"
#include "dos/file_services.h"
#include "full/options.h"
#include "archive_writer.h"
#include "decode_harness.h"
#include "seal.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

using kov::Bytes;
using kov::SignatureWords;

// Tests the envelope from the bottom up: the digest, the transform keyed by a digest, the scramble
// and check of one block, and finally whole files sealed by kov::seal_file and read back through
// verify_envelope. Fixed vectors pin the results, and generators with fixed seeds supply varied
// but repeatable input. The SealedFile tests put an archive behind a stub, seal it, open it as the
// archive stream and compare the failure count, the printed line, the text and the stream's
// position. They share archive_file and envelope_valid with the program, so both are reset between
// verifications.
EnvelopeDigest digest_of(const Bytes &bytes, int finishes = 1)
{
    EnvelopeDigest digest;
    digest_start(digest);
    for (uint8_t byte : bytes)
        digest_byte(digest, byte);
    for (int i = 0; i < finishes; ++i)
        digest_finish(digest);
    return digest;
}

// The copy into a std::array gives digests an == and lets a failed comparison print all four
// words.
std::array<uint32_t, 4> words(const EnvelopeDigest &digest) { return {digest.w[0], digest.w[1], digest.w[2], digest.w[3]}; }

// The C++ standard fixes the sequence of mt19937, so the same size and seed give the same bytes on
// every platform.
Bytes pattern(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t &byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

// ---- digest

TEST(EnvelopeDigest, OneFinishLeavesTheStandardCrc32InW3)
{
    // 0xCBF43926 is the published CRC-32 check value for these nine digits, and the CRC-32 of no
    // bytes is 0.
    EXPECT_EQ(digest_of(kov::to_bytes("123456789")).w[3], 0xCBF43926u);
    EXPECT_EQ(digest_of({}).w[3], 0u);
    for (size_t size : {1u, 2u, 255u, 4096u}) {
        Bytes data = pattern(size, uint32_t(size));
        EXPECT_EQ(digest_of(data).w[3], kov::crc32_of(data)) << size;
    }
}

// Fixed once: a change here means envelopes sealed before no longer verify.
TEST(EnvelopeDigest, KnownVectors)
{
    struct Case {
        std::string input;
        int finishes;
        std::array<uint32_t, 4> digest;
    };
    const Case cases[] = {
        {"", 1, {0x0DFA45E6u, 0x23EE729Fu, 0x5B3605C3u, 0x00000000u}},
        {"a", 1, {0x74802D13u, 0xAAD351C8u, 0x63B81F07u, 0xE8B7BE43u}},
        {"123456789", 1, {0x8352D054u, 0x7FD0A5D3u, 0xE5DCBE8Bu, 0xCBF43926u}},
        {"123456789", 2, {0x95EF9997u, 0x9E3C11FAu, 0xF53FBAE5u, 0x340BC6D9u}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(words(digest_of(kov::to_bytes(c.input), c.finishes)), c.digest) << '"' << c.input << "\" " << c.finishes;
}

// Each flip changes a single bit, and each of the words w0 to w2 must react on its own. w3 is left
// out of the loop because it is the CRC-32, compared with an independent calculation in the first
// digest test.
TEST(EnvelopeDigest, EveryByteAndItsPlaceCount)
{
    Bytes data = pattern(300, 7);
    std::array<uint32_t, 4> original = words(digest_of(data));
    for (size_t at : {0u, 1u, 150u, 299u}) {
        Bytes changed = data;
        changed[at] ^= 0x01;
        std::array<uint32_t, 4> digest = words(digest_of(changed));
        for (int w = 0; w < 3; ++w)
            EXPECT_NE(digest[w], original[w]) << "byte " << at << " word " << w;
    }
    // Exchanging neighbours keeps the same set of bytes, so a digest that merely summed them would
    // not notice.
    Bytes swapped = data;
    std::swap(swapped[10], swapped[11]);
    EXPECT_NE(words(digest_of(swapped)), original);
    // The added byte is zero on purpose: a digest in which zero bytes have no effect would miss
    // the longer input.
    Bytes longer = data;
    longer.push_back(0);
    EXPECT_NE(words(digest_of(longer)), original);
    // The second finish mixes w0-w2 further and puts w3 back to the raw register.
    std::array<uint32_t, 4> twice = words(digest_of(data, 2));
    // For "123456789" the vectors above show the second effect: 0xCBF43926 after one finish and
    // its complement 0x340BC6D9 after two.
    EXPECT_NE(twice[0], original[0]);
    EXPECT_EQ(twice[3], ~original[3]);
}

TEST(EnvelopeDigest, StreamDigestStopsAtTheCountOrTheEndOfTheFile)
{
    Bytes data = pattern(20000, 3);  // over two buffers of the stream
    harness::open_archive(data, "digest.bin");
    for (uint32_t count : {0u, 1u, 8192u, 20000u, 90000u}) {
        // Digesting moves the stream, so each count starts again from the beginning of the file.
        stream_seek(archive_file, 0, seek_from_start);
        EnvelopeDigest digest;
        digest_start(digest);
        digest_stream(digest, archive_file, count);
        digest_finish(digest);
        // The expected digest covers what can really be read: for a count of 90000 that is all
        // 20000 bytes, and for 0 it is nothing.
        Bytes head(data.begin(), data.begin() + std::min<size_t>(count, data.size()));
        EXPECT_EQ(words(digest), words(digest_of(head))) << count;
    }
}

// ---- transform

EnvelopeDigest random_key(std::mt19937 &random)
{
    EnvelopeDigest key;
    for (uint32_t &w : key.w)
        w = random();
    return key;
}

SignatureWords random_block(std::mt19937 &random)
{
    SignatureWords block;
    for (uint32_t &w : block)
        w = random();
    return block;
}

// signature_transform works in place. Taking the block by value leaves the caller's copy unchanged
// for comparison.
SignatureWords transformed(SignatureWords block, const EnvelopeDigest &key)
{
    signature_transform(block.data(), key);
    return block;
}

// These properties make the transform invertible. A step changes one of the eight block words
// using registers other than that word, so the same sources are still at hand when the step is
// undone. Were the destination among its own sources, a step such as x ^= x would lose the word.
TEST(SignatureTransform, StepsChangeOneBlockWordFromOtherRegisters)
{
    std::mt19937 random(11);
    int operations[8] = {};
    for (int n = 0; n < 200; ++n) {
        EnvelopeDigest key = random_key(random);
        uint32_t x = first_transform_key(key);
        for (uint8_t step = 0; step < transform_steps; ++step) {
            TransformStep s = next_transform_step(x, step, key);
            ASSERT_LT(s.operation, 8);
            ASSERT_LT(s.destination, 8);
            ASSERT_LT(s.source_a, 16);
            ASSERT_LT(s.source_b, 16);
            ASSERT_NE(s.source_a, s.destination);
            ASSERT_NE(s.source_b, s.destination);
            ++operations[s.operation];
        }
    }
    // Even use would give each operation an eighth of the 200 * transform_steps draws. Half of
    // that, a sixteenth, is the least accepted here.
    for (int op = 0; op < 8; ++op)
        EXPECT_GT(operations[op], 200 * transform_steps / 16) << "operation " << op << " is rare";
}

TEST(SignatureTransform, InverseRoundTripsRandomBlocks)
{
    std::mt19937 random(5);
    for (int n = 0; n < 500; ++n) {
        EnvelopeDigest key = random_key(random);
        SignatureWords block = random_block(random);
        // Both directions are needed. This one shows that signature_for recovers the input of the
        // transform; the next shows that transforming a computed signature gives back the chosen
        // block, which is what sealing followed by verification amounts to.
        EXPECT_EQ(kov::signature_for(transformed(block, key), key), block) << n;
        EXPECT_EQ(transformed(kov::signature_for(block, key), key), block) << n;
    }
}

// Fixed once, as the digest's vectors.
TEST(SignatureTransform, KnownVector)
{
    // The block words all differ, so a mix-up in the order of the words shows as well. The key is
    // a digest finished once.
    SignatureWords block = {0, 1, 2, 3, 4, 5, 6, 7};
    SignatureWords expected = {0x0E209B4Fu, 0xC27CFB4Fu, 0x663EE506u, 0xDF444099u,
                               0xCDBE509Eu, 0x51733B06u, 0xF5BEB26Au, 0x3C590622u};
    EXPECT_EQ(transformed(block, digest_of(kov::to_bytes("key"))), expected);
}

// One bit of any block word or of any key word reaches every output word, so that a
// forged signature fails both comparisons.
TEST(SignatureTransform, EveryInputBitReachesEveryOutputWord)
{
    std::mt19937 random(21);
    for (int n = 0; n < 100; ++n) {
        EnvelopeDigest key = random_key(random);
        SignatureWords block = random_block(random);
        SignatureWords original = transformed(block, key);
        // Words 0 to 7 are the block and 8 to 11 the key, and one bit is flipped in one of them
        // per round.
        for (size_t w = 0; w < 12; ++w) {
            SignatureWords changed_block = block;
            EnvelopeDigest changed_key = key;
            if (w < 8)
                changed_block[w] ^= 1u << (w * 3);
            else
                changed_key.w[w - 8] ^= 1u << (w * 3 % 32);
            // The bit position moves with the word: block word 7 has bit 21 flipped, and key word
            // 3 (w = 11) has bit 33 % 32 = 1. The remainder keeps the shift below the 32 bits of
            // the word, beyond which it would be undefined.
            SignatureWords out = transformed(changed_block, changed_key);
            // Even perfect mixing leaves a word unchanged once in about 2^32 tries. With 100 * 12
            // * 8 = 9600 comparisons that is very unlikely, and the fixed seed makes the outcome
            // the same on each run.
            for (size_t i = 0; i < 8; ++i)
                EXPECT_NE(out[i], original[i]) << "key " << n << ", input word " << w << ", output word " << i;
        }
    }
}

// ---- scramble and check

TEST(EnvelopeBlock, ScrambleUsesTheSignatureBytesWithTheMaskAndUndoesItself)
{
    uint8_t block[envelope_block_size];
    // As 37 is odd, i * 37 modulo 256 does not repeat within 256 bytes, so using the wrong
    // signature byte gives a different key unless the mask hides the difference.
    for (size_t i = 0; i < sizeof block; ++i)
        block[i] = uint8_t(i * 37);
    uint8_t original[envelope_block_size];
    std::memcpy(original, block, sizeof block);
    scramble_envelope_text(block);
    for (size_t i = 0; i < envelope_block_size; ++i) {
        bool text = i >= envelope_text_offset && i < envelope_text_offset + envelope_text_size;
        // The 32 signature bytes repeat over the text: text byte 33 is combined with signature
        // byte 1. Before the text the subtraction wraps around, but the remainder still lies in 0
        // to 31 and the key goes unused there.
        uint8_t key = uint8_t(original[envelope_signature_offset + (i - envelope_text_offset) % 32] | text_scramble_mask);
        EXPECT_EQ(block[i], text ? uint8_t(original[i] ^ key) : original[i]) << i;
    }
    // The signature lies outside the scrambled range and is unchanged, so the second pass derives
    // the same keys and the XOR cancels out.
    scramble_envelope_text(block);
    EXPECT_EQ(0, std::memcmp(block, original, sizeof block));
}

TEST(EnvelopeBlock, CheckIsTheUncomplementedCrcOfTheFirst116Bytes)
{
    Bytes block = pattern(envelope_block_size, 9);
    EXPECT_EQ(envelope_block_check(block.data()), kov::crc32_of(block.data(), envelope_check_offset));
    EXPECT_EQ(envelope_block_check(block.data()), ~kov::crc32_of(Bytes(block.begin(), block.begin() + 116)));
    uint32_t check = envelope_block_check(block.data());
    block[119] ^= 1;  // the check itself is not covered
    EXPECT_EQ(envelope_block_check(block.data()), check);
}

// ---- sealing and verification

struct Verified {
    // The tests below expect 0 for a valid envelope, 1 when the block is missing or fails its own
    // check, and 2 when the check holds but both comparisons fail.
    uint16_t failures;
    std::string printed;
    std::string text;
    int32_t position_after;
};

class SealedFile : public testing::Test {
protected:
    void SetUp() override
    {
        envelope_valid = false;
        // The stub puts the archive at offset 700, so offsets counted from the archive and from
        // the file cannot be confused unnoticed.
        stub_ = Bytes(700, 0x90);
        kov::ArchiveBuilder builder;
        builder.add(kov::stored_member("A.TXT", kov::to_bytes("alpha\n")));
        builder.add(kov::stored_member("B.BIN", pattern(5000, 1)));
        archive_ = builder.finish();
    }
    void TearDown() override { envelope_valid = false; }

    // Also sets position_, so a test has to call this before it uses the position.
    Bytes sealed(const std::string &text)
    {
        Bytes file = stub_;
        file.insert(file.end(), archive_.begin(), archive_.end());
        position_ = kov::seal_file(file, stub_.size(), text);
        return file;
    }
    // Verifies from a stream standing at resume_at, as the driver's does after the main header.
    Verified verify(const Bytes &file, uint32_t position, int32_t resume_at = 777)
    {
        harness::open_archive(file, "sealed.exe");
        stream_seek(archive_file, resume_at, seek_from_start);
        char text[80];
        // With no NUL in the buffer beforehand, the terminator found later must come from
        // verify_envelope. Had none been written, strnlen would stop at 80 and the text would show
        // the Zs.
        std::memset(text, 'Z', sizeof text);
        Verified v;
        {
            // The capture ends within this block, so later test messages go to the real standard
            // output.
            harness::CapturedOutput captured;
            v.failures = verify_envelope(archive_file, position, text);
            v.printed = captured.text();
        }
        v.text = std::string(text, strnlen(text, sizeof text));
        v.position_after = stream_tell(archive_file);
        close_stream(archive_file);
        archive_file = nullptr;
        return v;
    }

    Bytes stub_, archive_;
    uint32_t position_ = 0;
};

// This much is printed before the outcome is known. A failed verification adds nothing to it,
// which is why failing cases expect exactly this text.
const std::string verifying = "*** Verifying KOV-SECURITY envelope ... ";

TEST_F(SealedFile, ValidEnvelopeGivesItsTextAndPutsTheStreamBack)
{
    Bytes file = sealed("Signed by the KOV test team");
    // The envelope follows the archive directly and is the last thing in the file.
    EXPECT_EQ(position_, stub_.size() + archive_.size());
    ASSERT_EQ(file.size(), position_ + envelope_block_size);
    Verified v = verify(file, position_);
    EXPECT_EQ(v.failures, 0);
    EXPECT_EQ(v.printed, verifying + "Valid envelope!\n");
    EXPECT_EQ(v.text, "Signed by the KOV test team");
    EXPECT_EQ(v.position_after, 777);
    EXPECT_TRUE(envelope_valid);
}

TEST_F(SealedFile, TextsOfEveryLengthComeBackWhole)
{
    // 31, 32 and 33 lie around the point where the 32 signature bytes start over as the scramble
    // key. 76 is the longest text that can be sealed.
    for (size_t length : {0u, 1u, 31u, 32u, 33u, 75u, 76u}) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += char('A' + i % 26);
        Bytes file = sealed(text);
        Verified v = verify(file, position_);
        EXPECT_EQ(v.failures, 0) << length;
        EXPECT_EQ(v.text, text) << length;
    }
}

TEST_F(SealedFile, MainHeaderNamesTheEnvelopeAndStillReads)
{
    Bytes file = sealed("text");
    harness::open_archive(file, "sealed.exe");
    stream_seek(archive_file, int32_t(stub_.size()), seek_from_start);
    // Clearing the header first means that the values checked below can only come from this read.
    main_header = MainHeader{};
    ASSERT_TRUE(read_header(true, archive_file, "SEALED"));
    EXPECT_EQ(main_header.secured, 1);
    EXPECT_EQ(main_header.envelope_position, position_);
    EXPECT_EQ(header.file_attributes, envelope_block_size);  // the envelope's length
    close_stream(archive_file);
    archive_file = nullptr;
}

// Any byte before the envelope fails both comparisons; any byte of the block fails
// its check; a consistent change of the text or the signature fails a comparison.
// The block's first 8 bytes and the text's padding after its NUL are bound by the
// check alone: changed consistently, they pass (nothing shown depends on them).
TEST_F(SealedFile, DamageAnywhereFailsWithItsCount)
{
    Bytes file = sealed("Signed");
    struct Case {
        const char *where;
        size_t offset;
        uint16_t failures;
        // Without a new check value, damage in the block stops at the check and counts 1. With it,
        // the change gets past the check and only the comparisons can notice it, which is how the
        // same signature byte appears below with 1 and with 2.
        bool fix_check = false;  // recompute the block's check after the change
    };
    size_t archive = stub_.size(), block = position_;
    const Case cases[] = {
        {"first byte of the stub", 0, 2},
        {"last byte of the stub", archive - 1, 2},
        {"main header's modification stamp", archive + 4 + 12, 2},
        {"member data", archive + archive_.size() - 100, 2},
        {"end-of-archive marker", block - 1, 2},
        {"block tag (not examined, but checked)", block + 0, 1},
        {"signature word", block + envelope_signature_offset + 5, 1},
        {"text", block + envelope_text_offset + 2, 1},
        {"text padding", block + envelope_text_offset + 70, 1},
        {"check", block + envelope_check_offset + 3, 1},
        {"signature word, check fixed", block + envelope_signature_offset + 5, 2, true},
        {"last signature word, check fixed", block + envelope_text_offset - 1, 2, true},
        {"text, check fixed", block + envelope_text_offset + 2, 2, true},
        {"text padding, check fixed", block + envelope_text_offset + 70, 0, true},
        {"block tag, check fixed", block + 3, 0, true},
    };
    for (const Case &c : cases) {
        Bytes damaged = file;
        // Flipping a bit changes the byte whatever its value, which storing a constant would not
        // guarantee.
        damaged[c.offset] ^= 0x01;
        if (c.fix_check) {
            uint32_t check = envelope_block_check(&damaged[block]);
            // The check is stored low byte first: 0x11223344 becomes 44 33 22 11.
            for (int i = 0; i < 4; ++i)
                damaged[block + envelope_check_offset + i] = uint8_t(check >> (8 * i));
        }
        // SetUp runs once per test and not once per case, so a true left by an earlier case would
        // otherwise remain.
        envelope_valid = false;
        Verified v = verify(damaged, position_);
        EXPECT_EQ(v.failures, c.failures) << c.where;
        EXPECT_EQ(v.printed, verifying + (c.failures == 0 ? "Valid envelope!\n" : "")) << c.where;
        EXPECT_EQ(envelope_valid, c.failures == 0) << c.where;
        // The stream's return to 777 is required only where the block passes its own check. For a
        // block that fails it, the position is left open.
        if (c.fix_check || c.offset < block)
            EXPECT_EQ(v.position_after, 777) << c.where;
    }
}

TEST_F(SealedFile, MissingOrShortBlockFailsOnce)
{
    Bytes file = sealed("Signed");
    Bytes short_block(file.begin(), file.end() - 1);
    // The members are references, so the cases share the two files above, which must outlive the
    // table.
    const struct {
        const char *where;
        const Bytes &bytes;
        uint32_t position;
    } cases[] = {
        {"block cut short", short_block, position_},
        {"position at the end of the file", file, uint32_t(file.size())},
        {"position far past the end", file, 0x7FFFFF00u},
        {"position beyond signed offsets", file, 0x80000000u},
        {"position 0", file, 0},
    };
    for (const auto &c : cases) {
        // Each case counts once: with no usable block there is nothing to compare, so the
        // comparisons add no failures. 0x7FFFFF00 still fits a signed 32-bit offset, while
        // 0x80000000 is the first value that does not.
        Verified v = verify(c.bytes, c.position);
        EXPECT_EQ(v.failures, 1) << c.where;
        EXPECT_EQ(v.printed, verifying) << c.where;
    }
}

TEST_F(SealedFile, SealingRefusesWhatCannotBeSealedAndLeavesTheFileAlone)
{
    Bytes file = stub_;
    file.insert(file.end(), archive_.begin(), archive_.end());
    const Bytes original = file;
    // The explicit length keeps the NUL and the b; built from the literal alone, the string would
    // end after the a.
    std::string nul_text = std::string("a\0b", 3);
    const struct {
        const char *why;
        size_t archive_start;
        std::string text;
    } cases[] = {
        {"77 characters", stub_.size(), std::string(77, 'x')},
        {"a NUL in the text", stub_.size(), nul_text},
        {"no header at the start given", stub_.size() - 1, "text"},
        {"start past the end", file.size() + 10, "text"},
    };
    for (const auto &c : cases) {
        // Comparing the file after the exception shows that a refused sealing has changed nothing,
        // not even part of the header.
        EXPECT_THROW(kov::seal_file(file, c.archive_start, c.text), std::runtime_error) << c.why;
        EXPECT_EQ(file, original) << c.why;
    }
    // An empty result means the text can be sealed. 76 and 77 characters are the two sides of the
    // limit.
    EXPECT_NE(kov::seal_text_problem(std::string(77, 'x')).find("at most 76"), std::string::npos);
    EXPECT_EQ(kov::seal_text_problem(std::string(76, 'x')), "");

    // The first sealing succeeds and changes the file, so the refusal of the second is compared
    // with the sealed copy and not with the original.
    kov::seal_file(file, stub_.size(), "once");
    Bytes sealed_once = file;
    EXPECT_THROW(kov::seal_file(file, stub_.size(), "twice"), std::runtime_error);
    EXPECT_EQ(file, sealed_once);

    Bytes damaged_header = original;
    damaged_header[stub_.size() + 10] ^= 1;
    EXPECT_THROW(kov::seal_file(damaged_header, stub_.size(), "text"), std::runtime_error);
}

TEST_F(SealedFile, PlainArchiveSealsAtStartZero)
{
    Bytes file = archive_;
    uint32_t position = kov::seal_file(file, 0, "plain");
    EXPECT_EQ(position, archive_.size());
    // There is no stub here, so the stream resumes at 0, and the position comes from the local
    // variable because sealed() was not used.
    Verified v = verify(file, position, 0);
    EXPECT_EQ(v.failures, 0);
    EXPECT_EQ(v.text, "plain");
    EXPECT_EQ(v.position_after, 0);
}

}  // namespace
