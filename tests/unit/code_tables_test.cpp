// code_tables_test.cpp -- the bit reader and the code tables on hand-made bit strings.
#include <gtest/gtest.h>

#include "archive/header_reader.h"
#include "crypt/decryption.h"
#include "decode/bit_input.h"
#include "decode/code_tables.h"
#include "decode/lz_decoder.h"
#include "dos/file_services.h"
#include "full/options.h"
#include "decode_harness.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

using harness::bit_string;
using harness::bits_of;
using kov::Bytes;

// The reader started on bytes, with the tables of a member allocated.
class Bits : public testing::Test {
protected:
    // The header has to be filled before decoding begins, because the first fill of the bit buffer
    // is already limited by compressed_size. A size of 3 leaves 1 byte after that fill, and a size
    // of 1 makes the second half of the buffer zero even when bytes holds more.
    void start(const Bytes &bytes, int32_t compressed_size)
    {
        header = FileHeader{};
        header.compressed_size = compressed_size;
        harness::input_from_memory(bytes);
        harness::begin_decoding();
    }
    // Spaces in the string only group the digits. The member's size is that of the packed bytes,
    // so a string that does not end on a byte boundary still counts its last byte whole.
    void start(const std::string &bits)
    {
        Bytes bytes = bit_string(bits);
        start(bytes, int32_t(bytes.size()));
    }
    // The header is a global that outlives the fixture, so a garbled flag left set would reach
    // whatever decodes next without going through start().
    void TearDown() override { header.garbled = 0; }
};

// bit_buffer holds the next 16 bits with the earliest bit on top, and take_bits returns bits from
// the top and refills from below. Taking 0 bits must change neither the buffer nor the count.
TEST_F(Bits, LookAheadAndTake)
{
    start(Bytes{0x12, 0x34, 0x56}, 3);
    EXPECT_EQ(bit_buffer, 0x1234);
    EXPECT_EQ(member_input.left, 1);  // two bytes fetched at the start
    EXPECT_EQ(take_bits(0), 0);
    EXPECT_EQ(bit_buffer, 0x1234);
    EXPECT_EQ(member_input.left, 1);
    // The top four bits of 0x1234 are 1. The buffer then needs four new bits, so the third byte,
    // 0x56, is fetched: its 5 moves in, its 6 waits outside the buffer, and left drops to 0.
    EXPECT_EQ(take_bits(4), 1);
    EXPECT_EQ(bit_buffer, 0x2345);
    EXPECT_EQ(member_input.left, 0);
    EXPECT_EQ(take_bits(16), 0x2345);
    EXPECT_EQ(bit_buffer, 0x6000);  // the last 4 bits, then zero fill
}

// Once left is 0, the reader supplies zeros instead of fetching, and the count stays at 0 rather
// than going negative.
TEST_F(Bits, ZeroFillPastTheEnd)
{
    start(Bytes{0xFF, 0xEE}, 1);  // the second byte is not the member's
    EXPECT_EQ(bit_buffer, 0xFF00);
    EXPECT_EQ(member_input.left, 0);
    EXPECT_EQ(take_bits(16), 0xFF00);
    EXPECT_EQ(bit_buffer, 0);
    EXPECT_EQ(member_input.left, 0);
}

// Zero fill passes through the decryption like real data, so the password position moves on with
// each filled byte. start() cannot be used here, since it would reset the garbled flag that must
// be set before the first fill.
TEST_F(Bits, GarbledZeroFillIsDecrypted)
{
    static char password[] = "AB";
    options.password = password;
    main_header.encryption_version = 1;
    prepare_decryption(1);
    header = FileHeader{};
    header.compressed_size = 1;
    header.garbled = 1;
    harness::input_from_memory(Bytes{0x43});
    harness::begin_decoding();
    // 0x43 ^ ('A' + 1), then the fill 0 ^ ('B' + 1), 0 ^ ('A' + 1)
    EXPECT_EQ(bit_buffer, ((0x43 ^ 0x42) << 8) | 0x43);
    // The buffer was 0x0143. Taking the 0x01 moves 0x43 up, and the next fill byte is masked with
    // the first password character again, giving 0x42.
    EXPECT_EQ(take_bits(8), 0x01);
    EXPECT_EQ(bit_buffer, 0x4342);
}

// A code of length n takes 2^(16-n) of the 65536 possible 16-bit values, and the lengths must add
// up to exactly 65536. A single length 1 gives only 32768 and is refused, two of them fill the
// range, and a list with no codes at all is accepted.
TEST(BuildCodeTable, SumTest)
{
    FarPtr table = far_null();
    uint16_t cells[small_table_size];
    table.address = reinterpret_cast<uint8_t *>(cells);
    struct Case {
        const char *name;
        std::vector<uint8_t> lengths;
        uint16_t symbols, table_bits, table_size;
        bool good;
    };
    std::vector<Case> cases;
    cases.push_back({"one length 1", {1}, 19, 8, 256, false});
    cases.push_back({"two lengths 1", {1, 1}, 19, 8, 256, true});
    cases.push_back({"all zero", {}, 17, 8, 256, true});
    // Lengths 1 to 16 add up to 65535, and the second 16 supplies the missing 1. Codes longer than
    // the 8 index bits do not fit the direct table, which is why the builder is also given
    // code_tree.
    cases.push_back({"16-bit codes under the small table", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16},
                     17, 8, 256, true});
    for (Case &c : cases) {
        // The builder is told to expect c.symbols lengths, so the short lists are filled up with
        // zeros, meaning unused symbols. Without this it would be handed fewer entries than it was
        // promised.
        c.lengths.resize(c.symbols, 0);
        EXPECT_EQ(build_code_table(c.symbols, c.lengths.data(), c.table_bits, table, c.table_size, code_tree), c.good) << c.name;
    }

    std::vector<uint16_t> big(main_table_size);
    FarPtr main_table = far_null();
    main_table.address = reinterpret_cast<uint8_t *>(big.data());
    // The main code at full size: 256 codes of 9 bits take 256 * 128 = 32768 and 128 codes of 8
    // bits take 128 * 256 = 32768, together 65536. Symbols from 384 on stay unused.
    uint8_t lengths[main_symbols] = {};
    for (int s = 0; s < 256; ++s)
        lengths[s] = 9;
    for (int s = 256; s < 384; ++s)
        lengths[s] = 8;
    EXPECT_TRUE(build_code_table(main_symbols, lengths, 12, main_table, main_table_size, code_tree));
    lengths[383] = 0;  // 127 codes of 8 bits: 65280
    EXPECT_FALSE(build_code_table(main_symbols, lengths, 12, main_table, main_table_size, code_tree));
}

// A count of zero means that one symbol follows in 9 bits and stands for the whole code. The 18
// bits read leave the marker 0xB38F in the buffer, and it must still be there after three decodes,
// since such a code costs nothing per symbol.
TEST_F(Bits, OneSymbolMainCodeTakesNoBits)
{
    start("000000000" + bits_of(65, 9) + "1011 0011 1000 1111");
    ASSERT_TRUE(read_symbol_lengths());
    EXPECT_EQ(bit_buffer, 0xB38F);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(decode_with_table(symbol_table, 12, symbol_lengths, main_symbols), 65);
    EXPECT_EQ(bit_buffer, 0xB38F);
}

// A length is three bits, and when these are 111 each further 1 adds one until a 0 ends it.
// "1111110" is 7 + 3 = 10, and "1111111110" is 7 + 6 = 13. The marker behind each form shows that
// its closing 0 was taken and nothing more.
TEST_F(Bits, SmallLengthForms)
{
    struct Case {
        const char *bits;
        uint8_t length;
    } cases[] = {{"101", 5}, {"1110", 7}, {"1111110", 10}, {"000", 0}, {"110", 6}, {"1111111110", 13}};
    const std::string marker = "1100 1010 0101 0011";
    for (const Case &c : cases) {
        start(std::string("00001 ") + c.bits + " " + marker);
        // The result is ignored on purpose: the lengths are stored before the table is refused,
        // and only they and the bits consumed matter here.
        read_small_lengths(distance_symbols, 5, no_special_index);  // one code alone is a bad table
        EXPECT_EQ(small_lengths[0], c.length) << c.bits;
        EXPECT_EQ(bit_buffer, 0xCA53) << c.bits;
        TearDown();
    }
}

// A code-length code with symbol 1 = "0", symbol 2 = "10", symbol 10 (length 8) = "11".
const std::string length_code = "01011 000 001 010 11 000 000 000 000 010 ";

std::string repeat(const std::string &bits, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += bits;
    return out;
}

// Symbol 1 stands for a run of 3 plus a 4-bit number, so "0 1111" is 3 + 15 = 18 zeros. Symbol 2
// stands for 20 plus a 9-bit number, so "10 000000101" is 25. Higher symbols are a length plus 2,
// which makes symbol 10 length 8.
TEST_F(Bits, ZeroRunsOfTheMainLengths)
{
    struct Case {
        std::string run;  // the coded run of zeros
        unsigned zeros;
    } cases[] = {{"0 1111", 18}, {"0 0000", 3}, {"10 000000000", 20}, {"10 000000101", 25}};
    for (const Case &c : cases) {
        // The count covers the run and the 256 lengths after it, for example 18 + 256 = 274. With
        // 256 codes of 8 bits the sum is exactly full, so only a wrong run can spoil the result.
        start(length_code + bits_of(c.zeros + 256, 9) + c.run + repeat("11", 256));
        // The 3 asks for a two-bit skip count after the third length. In length_code that count is
        // 11, so entries 3 to 5 become zero and the remaining five lengths land on entries 6 to
        // 10.
        ASSERT_TRUE(read_small_lengths(length_code_symbols, 5, 3));
        EXPECT_EQ(small_lengths[1], 1);
        EXPECT_EQ(small_lengths[10], 2);
        ASSERT_TRUE(read_symbol_lengths()) << c.zeros;
        // The check runs past the count on purpose. The first case fills entries 18 to 273 and the
        // second ends at 258, so leftovers in 259 to 273 would show.
        for (unsigned s = 0; s < main_symbols; ++s)
            ASSERT_EQ(symbol_lengths[s], s >= c.zeros && s < c.zeros + 256 ? 8 : 0) << c.zeros << " at " << s;
        TearDown();
    }
}

// Each list breaks one limit by as little as its field allows or by a wide margin: 19 where
// code-length symbols end at 18, 7 + 10 = 17 as a length, 510 where main symbols end at 509, and a
// run of 20 + 511 after 256 lengths, far past entry 510.
TEST_F(Bits, DamagedListsAreBadTables)
{
    struct Case {
        const char *name;
        std::string bits;
        int stage;  // 0: code-length code, 1: main lengths, 2: distance code
    } cases[] = {
        {"code-length count above 19", "11111", 0},
        {"one code-length symbol out of range", "00000 10011", 0},
        {"a length above 16", "00010 111 1111111111 0 001", 0},
        {"one code-length symbol of length 1", "00001 001", 0},
        {"main count above 510", length_code + "111111111", 1},
        {"one main symbol out of range", length_code + "000000000 111111110", 1},
        {"a zero run past entry 510", length_code + bits_of(510, 9) + repeat("11", 256) + "10 111111111", 1},
        {"distance count above 17", "10010", 2},
        {"one distance code out of range", "00000 10001", 2},
    };
    for (const Case &c : cases) {
        // The extra zeros put real member data behind the damage, so no refusal hangs on the fill
        // at the end of the input.
        start(c.bits + repeat("0", 64));
        bool good = true;
        if (c.stage == 0)
            good = read_small_lengths(length_code_symbols, 5, 3);
        else if (c.stage == 1)
            good = read_small_lengths(length_code_symbols, 5, 3) && read_symbol_lengths();
        else
            good = read_small_lengths(distance_symbols, 5, no_special_index);
        EXPECT_FALSE(good) << c.name;
        TearDown();
    }
}

}  // namespace
