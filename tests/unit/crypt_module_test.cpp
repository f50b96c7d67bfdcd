// crypt_module_test.cpp -- the encryption module: the request layout, the standard
// module as built, its cipher (keys, chunking), the program's loader and dispatch,
// and the emulator stopping modules that misbehave.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/header_reader.h"
#include "crypt/crypt_module.h"
#include "crypt/decryption.h"
#include "expect_fatal.h"
#include "decode/crc32.h"
#include "full/options.h"
#include "member_encryption.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty result, not an exception, so callers must check the
// size before they index into it.
Bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of its statement, so the file is complete when
// the path is returned. A second call with the same name overwrites the first file.
std::string write_module(const std::string &name, const Bytes &image)
{
    std::string path = (std::filesystem::temp_directory_path() / ("kov_module_test_" + name)).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));
    return path;
}

// The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256 is
// 1. A chunk handled at the wrong offset therefore shows up.
Bytes sample(size_t size)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(i * 31 + i / 256);
    return data;
}

// Takes the data by value, so the caller keeps the plain bytes. Each piece is encrypted in turn by
// one cipher and the remainder goes in a last call; the pieces must not add up to more than the
// data, or the remaining size wraps round.
Bytes encrypted(const std::string &password, uint32_t stamp, uint8_t modifier, Bytes data,
                const std::vector<size_t> &pieces = {})
{
    kov::ModuleCipher cipher(KOVCRYPT_COM);
    EXPECT_EQ(cipher.start(password, stamp, modifier), 2);
    size_t at = 0;
    for (size_t piece : pieces) {
        cipher.encrypt(data.data() + at, piece);
        at += piece;
    }
    cipher.encrypt(data.data() + at, data.size() - at);
    return data;
}

// Every byte of the request is given the value of its offset plus one, low byte first: 0x0201 in
// the first field is stored as 1, 2. A moved, resized or padded field breaks the sequence at its
// offset.
TEST(CryptRequest, FieldsLieWhereTheModuleReadsThem)
{
    CryptRequest request{};
    request.function = 0x0201;
    request.byte_count = 0x0403;
    request.data_address = {0x0605, 0x0807};
    request.password_address = {0x0A09, 0x0C0B};
    request.header_stamp = 0x100F0E0D;
    request.modifier = 0x14131211;
    request.result = 0x1615;
    request.return_address = {0x1817, 0x1A19};
    uint8_t bytes[crypt_request_bytes];
    std::memcpy(bytes, &request, sizeof bytes);
    for (uint8_t i = 0; i < crypt_request_bytes; ++i)
        EXPECT_EQ(bytes[i], i + 1) << "offset " << int(i);
    EXPECT_EQ(crypt_request_bytes, 26);
}

TEST(StandardModule, BuiltModuleIsTheOneTheProgramExpects)
{
    Bytes image = read_file(KOVCRYPT_COM);
    // Must stop the test here: the checksum below reads standard_module_bytes from the image,
    // whatever its size.
    ASSERT_GE(image.size(), standard_module_bytes);
    EXPECT_EQ(kov::crc32_of(image.data(), standard_module_bytes), standard_module_crc);
    // Two zero bytes go behind the image but are left out of the size passed on, so an entry word
    // read just past a marker at the very end stays inside the buffer.
    image.resize(image.size() + 2, 0);
    uint16_t entry = 0;
    ASSERT_TRUE(find_module_entry(image.data(), uint16_t(image.size() - 2), entry));
    EXPECT_GE(entry, module_image_offset);
    EXPECT_LT(entry, module_image_offset + image.size());
}

TEST(FindModuleEntry, Cases)
{
    // The explicit length of 20 keeps the closing NUL, which is part of the marker. The two bytes
    // after it are the entry, low byte first: 34 12 gives 0x1234.
    const std::string marker("Signature to search\0", 20);
    const struct {
        const char *what;
        std::string image;
        bool found;
        uint16_t entry;
    } cases[] = {
        {"at the start", marker + "\x34\x12rest", true, 0x1234},
        {"after code", "\xEB\x16" + marker + "\x18\x01", true, 0x0118},
        {"the first of two", marker + "\x01\x01" + marker + "\x02\x02", true, 0x0101},
        {"entry past the end reads the zero pad", marker, true, 0},
        {"without its NUL", std::string("Signature to searchX\x10\x01"), false, 0},
        {"cut short", marker.substr(0, 19), false, 0},
        {"empty", "", false, 0},
    };
    for (const auto &c : cases) {
        Bytes image(c.image.begin(), c.image.end());
        image.resize(image.size() + 2, 0);
        uint16_t entry = 0;
        EXPECT_EQ(find_module_entry(image.data(), uint16_t(c.image.size()), entry), c.found) << c.what;
        if (c.found)
            EXPECT_EQ(entry, c.entry) << c.what;
    }
}

TEST(ModuleCipher, AnySplitGivesTheSameBytes)
{
    Bytes data = sample(30000);
    Bytes whole = encrypted("secret", 0x2B704C21, 0x5A, data);
    // The pieces add up to 26874, which leaves 3126 bytes for the last call.
    EXPECT_EQ(encrypted("secret", 0x2B704C21, 0x5A, data, {1, 1, 2288, 24576, 1, 7}), whole);
    EXPECT_EQ(encrypted("secret", 0x2B704C21, 0x5A, whole), data) << "the transform is its own inverse";
}

TEST(ModuleCipher, EveryKeyPartChangesTheStream)
{
    // With all-zero input, differences in the output come from the key alone. Each variant below
    // changes a single part of it.
    Bytes zeros(64, 0);
    Bytes base = encrypted("secret", 0x2B704C21, 0x5A, zeros);
    EXPECT_NE(base, zeros);
    EXPECT_NE(encrypted("secreT", 0x2B704C21, 0x5A, zeros), base);
    EXPECT_NE(encrypted("secret", 0x2B704C22, 0x5A, zeros), base);
    EXPECT_NE(encrypted("secret", 0x2B704C21, 0x5B, zeros), base);
    // Unlike the built-in garble, the key stream does not repeat with the password.
    Bytes a = encrypted("a", 0, 0, zeros);
    // A one-letter password would make a stream that repeats with the password equal in both
    // halves.
    EXPECT_NE(Bytes(a.begin(), a.begin() + 8), Bytes(a.begin() + 8, a.begin() + 16));
}

class ProgramDecryption : public testing::Test {
protected:
    void SetUp() override
    {
        std::strcpy(password_, "secret");
        options.password = password_;
        main_header.encryption_version = 2;
        header.stamp = 0x2B704C21;
    }
    void TearDown() override { main_header.encryption_version = 1; }
    // Room for 15 characters and the closing NUL.
    char password_[16];
};

TEST_F(ProgramDecryption, DecryptsWhatKovpackEncryptedInAnyChunks)
{
    // Loads only when the flag is clear, so the test passes whether or not another one has loaded
    // the module or cleared the flag before it.
    if (!crypt_module.loaded) {
        load_crypt_module(KOVCRYPT_COM);
        crypt_module.loaded = true;
    }
    Bytes plain = sample(30000);
    Bytes secret = encrypted("secret", header.stamp, 0xF0, plain);
    EXPECT_EQ(prepare_decryption(0xF0), 2);
    EXPECT_EQ(crypt_module.request.modifier, 0xFFFFFFF0u) << "the modifier is sign-extended";
    Bytes data = secret;
    // The cipher's position carries over from call to call, so the chunks must follow one another
    // without gaps: 2288 bytes, twelve single ones, 24576, then the last 3124.
    decrypt_bytes(data.data(), 2288);
    for (size_t at = 2288; at < 2300; ++at)
        decrypt_bytes(data.data() + at, 1);
    decrypt_bytes(data.data() + 2300, 24576);
    decrypt_bytes(data.data() + 26876, uint16_t(data.size() - 26876));
    EXPECT_EQ(data, plain);
}

TEST_F(ProgramDecryption, BeforeTheModuleIsLoadedEndsTheRun)
{
    crypt_module.loaded = false;
    uint8_t byte = 0;
    EXPECT_FATAL(decrypt_bytes(&byte, 1), 2, "GCRYPT error");
}

TEST(ModuleRunner, ModulesThatDoNotComeBackAreStopped)
{
    const struct {
        const char *what;
        Bytes code;
    } cases[] = {
        {"asks DOS", {0xB4, 0x4C, 0xCD, 0x21}},
        {"divides by zero", {0x31, 0xC9, 0xF7, 0xF1}},
        {"runs an unknown instruction", {0x0F, 0xFF}},
        {"halts", {0xF4}},
    };
    for (const auto &c : cases) {
        Bytes image = {'S', 'i', 'g', 'n', 'a', 't', 'u', 'r', 'e', ' ', 't', 'o', ' ', 's', 'e', 'a', 'r', 'c', 'h', 0};
        // The entry word counts from 256, where the image starts: 20 marker bytes plus the word
        // itself put the code at 256 + 22 = 0x0116, stored as 0x16, 0x01.
        image.push_back(uint8_t(256 + image.size() + 2));
        image.push_back(1);
        image.insert(image.end(), c.code.begin(), c.code.end());
        kov::ModuleCipher cipher(write_module("runaway", image));
        // Only start is expected to throw; an exception from the constructor above would fail the
        // test.
        EXPECT_THROW(cipher.start("secret", 0, 0), std::runtime_error) << c.what;
    }
}

}  // namespace
