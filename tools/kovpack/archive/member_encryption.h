// member_encryption.h -- how kovpack encrypts garbled members: the built-in garble
// (encryption version 1), or an external encryption module file run through the
// same emulator as the host self-extractor, so that both sides use one module call.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "crypt/garble.h"

namespace kov {

// An encryption module loaded from its file, called with functions 1 and 2.
class ModuleCipher {
public:
    // Throws std::runtime_error when the file cannot be read or has no entry.
    explicit ModuleCipher(const std::string &path);
    // Function 1: keys the module; returns its encryption version.
    uint16_t start(const std::string &password, uint32_t stamp, uint8_t modifier);
    // Function 2: encrypts data in place, continuing the key stream, in calls of at
    // most module_piece bytes.
    void encrypt(uint8_t *data, size_t size);
    static constexpr size_t module_piece = 0xFFF0;

private:
    uint16_t call(uint16_t function, void *password, uint8_t *data, uint16_t count);

    std::vector<uint8_t> block_;  // the far block: the segment starts 16 bytes in
    uint16_t length_ = 0;
    uint16_t entry_ = 0;
    std::vector<char> password_;
    uint32_t stamp_ = 0;
    uint32_t modifier_ = 0;
};

class MemberEncryption {
public:
    // No module path: the built-in garble.
    MemberEncryption(std::string password, const std::string &module_path);
    // The key stream points into the password held here.
    MemberEncryption(const MemberEncryption &) = delete;
    MemberEncryption &operator=(const MemberEncryption &) = delete;
    // The version the main header states (bits 0-3 of host_data).
    uint16_t version() const { return version_; }
    // Encrypts member.data with the password; a module member gets a modifier of its
    // own (its sequence number), so that members of equal stamps get different keys.
    void encrypt(MemberSpec &member);

    // The same in pieces, for data that is never held whole. take_modifier gives the
    // modifier encrypt would give a member whose own is given (and counts it).
    uint8_t take_modifier(uint8_t own);
    // Starts the key stream of a member (again, to write its data a second time).
    void begin(uint32_t stamp, uint8_t modifier);
    // Continues the key stream over data. Pieces that are whole multiples of
    // piece_bytes() give the bytes one call over all of them gives.
    void encrypt(uint8_t *data, size_t size);
    size_t piece_bytes() const { return module_ ? ModuleCipher::module_piece : 1; }
    // A buffer size for encrypting in pieces: whole pieces, about 64 KB.
    size_t buffer_bytes() const { return piece_bytes() * std::max<size_t>(1, (size_t(1) << 16) / piece_bytes()); }

private:
    std::string password_;
    std::unique_ptr<ModuleCipher> module_;
    uint16_t version_ = 1;
    uint8_t next_modifier_ = 0;
    GarbleKey garble_key_{};  // the built-in scheme's key stream, the stubs' own routine
};

}  // namespace kov
