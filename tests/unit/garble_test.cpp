// garble_test.cpp -- the built-in garble's key stream.
#include <gtest/gtest.h>

#include <vector>

#include "archive/header_reader.h"
#include "crypt/decryption.h"
#include "full/options.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

// Runs data through the garble under one password and modifier and returns the result. Each length
// in pieces gets its own decrypt_bytes call; the remainder goes through a last call, so an empty
// list means one call for everything. Zero input bytes come back as the key bytes themselves.
std::vector<uint8_t> decrypted(const char *password, uint8_t modifier, std::vector<uint8_t> data,
                               std::vector<size_t> pieces = {})
{
    // Static, so the password text outlives this call. strcpy checks no length, so a test password
    // may have at most 63 characters.
    static char stored[64];
    strcpy(stored, password);
    options.password = stored;
    main_header.encryption_version = 1;
    EXPECT_EQ(prepare_decryption(modifier), 1);
    size_t at = 0;
    for (size_t piece : pieces) {
        decrypt_bytes(data.data() + at, uint16_t(piece));
        at += piece;
    }
    decrypt_bytes(data.data() + at, uint16_t(data.size() - at));
    return data;
}

TEST(Garble, OneCharacterPasswordGivesOneKeyByte)
{
    EXPECT_EQ(decrypted("A", 1, {0, 0, 0}), (std::vector<uint8_t>{'B', 'B', 'B'}));
}

TEST(Garble, KeyBytesFollowThePasswordAndRestartPerMember)
{
    std::vector<uint8_t> zeros(5, 0);
    EXPECT_EQ(decrypted("AB", 0, zeros), (std::vector<uint8_t>{'A', 'B', 'A', 'B', 'A'}));
    EXPECT_EQ(decrypted("AB", 0, zeros), (std::vector<uint8_t>{'A', 'B', 'A', 'B', 'A'}));
}

// 'd' is 100, and 100 + 200 = 300, which leaves 44 in a byte.
TEST(Garble, ModifierIsAddedModulo256)
{
    EXPECT_EQ(decrypted("d", 200, {0}), (std::vector<uint8_t>{44}));  // 100 + 200
}

TEST(Garble, KeyStreamRunsAcrossCalls)
{
    std::vector<uint8_t> data(30000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    // The cuts fall inside the six-letter password: 2288 leaves remainder 2, so the second call
    // must go on at the third letter. The last call gets 30000 - 26866 = 3134 bytes.
    EXPECT_EQ(decrypted("SECRET", 0x5A, data), decrypted("SECRET", 0x5A, data, {2288, 1, 1, 24576}));
}

}  // namespace
