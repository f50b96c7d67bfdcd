// member_encryption.cpp -- the built-in garble or an encryption module's functions 1
// and 2, called through the core's module runner (src/dos/host).
#include "member_encryption.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "crypt/crypt_request.h"
#include "dos/platform.h"
#include "input_file.h"

namespace kov {

// Encrypts member data in place, either with the garble routines or by running a loaded module's
// code. ModuleCipher loads the image once. Its calls then share one block along with the password,
// stamp and modifier left by start, so start has to come before encrypt. MemberEncryption uses the
// module when a path was given and the garble otherwise. For each member, begin keys the stream
// and the encrypt calls after it carry that stream on.
ModuleCipher::ModuleCipher(const std::string &path)
{
    std::vector<uint8_t> image = read_whole_file(path, "the module");
    // Checked before the size is narrowed to the 16-bit length_, which would otherwise wrap for a
    // larger file.
    if (image.size() > 0xFFFF)
        throw std::runtime_error("the module " + path + " is larger than 65535 bytes");
    length_ = uint16_t(image.size());
    // The two added zero bytes are padding for the entry search only: length_ does not count them
    // and they are not copied into block_.
    image.resize(image.size() + 2, 0);
    if (!find_module_entry(image.data(), length_, entry_))
        throw std::runtime_error("no entry point in the module " + path);
    block_.assign(size_t(length_) + module_block_extra, 0);
    std::memcpy(block_.data() + 16 + module_image_offset, image.data(), length_);
}

uint16_t ModuleCipher::call(uint16_t function, void *password, uint8_t *data, uint16_t count)
{
    CryptRequest request{};
    request.function = function;
    request.byte_count = count;
    ModuleBuffer buffers[1];
    // Each call passes one buffer, and its offset names the request field that receives the
    // address. A password means function 1, and its length includes the closing NUL; otherwise the
    // data to encrypt is passed.
    if (password != nullptr)
        buffers[0] = ModuleBuffer{password, uint16_t(std::strlen(static_cast<char *>(password)) + 1),
                                  uint16_t(offsetof(CryptRequest, password_address))};
    else
        buffers[0] = ModuleBuffer{data, count, uint16_t(offsetof(CryptRequest, data_address))};
    request.header_stamp = stamp_;
    request.modifier = modifier_;
    ModuleCall module_call{.segment = FarPtr{block_.data() + 16},
                           .extent = uint32_t(block_.size() - 16),
                           .entry = entry_,
                           .stack = module_stack_offset(length_),
                           .request = reinterpret_cast<uint8_t *>(&request),
                           .request_bytes = crypt_request_bytes,
                           .return_slot = uint16_t(offsetof(CryptRequest, return_address)),
                           .buffers = buffers,
                           .buffer_count = 1};
    if (!run_loaded_module(module_call))
        throw std::runtime_error("the encryption module did not come back");
    return request.result;
}

uint16_t ModuleCipher::start(const std::string &password, uint32_t stamp, uint8_t modifier)
{
    // A writable copy with its own NUL, because call takes a plain pointer and measures the
    // password with strlen.
    password_.assign(password.begin(), password.end());
    password_.push_back('\0');
    stamp_ = stamp;
    // The modifier is widened with its sign: 0x7F stays 0x7F, while 0x80 becomes 0xFFFFFF80.
    modifier_ = uint32_t(int32_t(int8_t(modifier)));
    return call(crypt_start, password_.data(), nullptr, 0);
}

void ModuleCipher::encrypt(uint8_t *data, size_t size)
{
    while (size > 0) {
        // The byte count of a call is 16 bits wide, so 100000 bytes go out as 65520 and then
        // 34480.
        uint16_t piece = uint16_t(std::min<size_t>(size, module_piece));
        call(crypt_encrypt, nullptr, data, piece);
        data += piece;
        size -= piece;
    }
}

MemberEncryption::MemberEncryption(std::string password, const std::string &module_path)
    : password_(std::move(password))
{
    if (module_path.empty())
        return;
    module_ = std::make_unique<ModuleCipher>(module_path);
    // This start only asks for the version. Its zero stamp and modifier belong to no member, so
    // begin must key the module again before data is encrypted.
    version_ = module_->start(password_, 0, 0);
    // Version 1 would send the reader to the built-in garble; the header holds 4 bits.
    if (version_ == 1 || version_ > 15)
        throw std::runtime_error("the encryption module answers version " + std::to_string(version_) +
                                 ", which an archive cannot state for it");
}

void MemberEncryption::encrypt(MemberSpec &member)
{
    // Stored in the member before keying, so that its fields state the modifier the data was
    // really encrypted with.
    member.password_modifier = take_modifier(member.password_modifier);
    begin(member.stamp, member.password_modifier);
    encrypt(member.data.data(), member.data.size());
}

// Call it once per member: with a module each call uses up a number, 0 for the first member and 1
// for the next.
uint8_t MemberEncryption::take_modifier(uint8_t own) { return module_ ? next_modifier_++ : own; }

void MemberEncryption::begin(uint32_t stamp, uint8_t modifier)
{
    if (module_)
        module_->start(password_, stamp, modifier);
    else
        garble_start(garble_key_, password_.c_str(), modifier);
}

void MemberEncryption::encrypt(uint8_t *data, size_t size)
{
    if (module_) {
        module_->encrypt(data, size);
        return;
    }
    while (size > 0) {
        uint16_t piece = uint16_t(std::min<size_t>(size, 0xFFFF));
        garble_bytes(garble_key_, data, piece);
        data += piece;
        size -= piece;
    }
}

}  // namespace kov
