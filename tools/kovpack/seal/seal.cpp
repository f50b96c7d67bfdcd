// seal.cpp -- the envelope block of a sealed file, made by running the signature
// transform backwards.
#include "seal.h"

#include <cstring>
#include <stdexcept>

#include "crypt/envelope_constants.h"
#include "crypt/signature_transform.h"
#include "decode/crc32.h"

namespace kov {

namespace {

// Offsets in the main header's basic header of the slots sealing fills.
constexpr size_t flags_slot = 4;
constexpr size_t envelope_position_slot = 20;  // the file_crc slot
constexpr size_t envelope_length_slot = 26;    // the attributes slot
// Bytes 0-7 of the block are not examined; ours say who made it.
constexpr char block_tag[8] = {'K', 'O', 'V', 'S', 'E', 'A', 'L', 1};

void ensure_crc_table()
{
    static const bool built = (build_crc32_table(), true);
    (void)built;
}

uint16_t get16(const Bytes &bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
uint32_t get32(const Bytes &bytes, size_t at) { return get16(bytes, at) | uint32_t(get16(bytes, at + 2)) << 16; }
void put16(uint8_t *at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
void put32(uint8_t *at, uint32_t value)
{
    put16(at, uint16_t(value));
    put16(at + 2, uint16_t(value >> 16));
}

// The CRC step is a bijection for a fixed byte: the table's top bytes are all
// different, so the top byte of a result names the table entry that made it.
uint32_t crc32_unstep(uint32_t value, uint8_t byte)
{
    static const std::array<uint8_t, 256> entry_of_top = [] {
        std::array<uint8_t, 256> entries{};
        for (unsigned i = 0; i < 256; ++i)
            entries[crc32_table[i] >> 24] = uint8_t(i);
        return entries;
    }();
    uint8_t entry = entry_of_top[value >> 24];
    return (value ^ crc32_table[entry]) << 8 | uint8_t(entry ^ byte);
}

// Undoes four steps over the bytes of word taken least significant first.
uint32_t unfold_word(uint32_t value, uint32_t word)
{
    for (int i = 3; i >= 0; --i)
        value = crc32_unstep(value, uint8_t(word >> (8 * i)));
    return value;
}

// The inverse of an odd number modulo 2^32 (Newton's iteration doubles the bits
// that are right, from the 3 that v itself gets right).
uint32_t odd_inverse(uint32_t v)
{
    uint32_t inverse = v;
    for (int i = 0; i < 4; ++i)
        inverse *= 2u - v * inverse;
    return inverse;
}

uint32_t rotate_right32(uint32_t value, unsigned count) { return value >> count | value << ((32u - count) & 31u); }

// The inverse of apply_transform_step: the sources still hold the values they had.
void undo_transform_step(uint32_t *registers, const TransformStep &step)
{
    uint32_t &target = registers[step.destination];
    uint32_t a = registers[step.source_a];
    uint32_t b = registers[step.source_b];
    switch (step.operation) {
    case 0: target = target - a + b; break;
    case 1: target *= odd_inverse((a ^ b) | 1u); break;
    case 2: target = rotate_right32(target, transform_rotation_from(step.source_a, step.source_b)); break;
    case 3: target = unfold_word(target ^ b, a); break;
    case 4: target = unfold_word(target, a ^ b); break;
    case 5: target -= transform_small_from(step.source_a, step.source_b); break;
    case 6: target += transform_small_from(step.source_a, step.source_b); break;
    default:
        target *= odd_inverse((a & b) | transform_fixed_bits);
        target -= registers[8 + ((step.source_a ^ step.source_b) & 7u)];
        target *= odd_inverse(2u * a + 1u);
        break;
    }
}

// The main header's basic header at archive_start, checked: its offset in file and size.
std::pair<size_t, size_t> main_basic_header(const Bytes &file, size_t archive_start)
{
    if (archive_start + 4 > file.size() || file[archive_start] != header_id_low ||
        file[archive_start + 1] != header_id_high)
        throw std::runtime_error("no archive header where the archive should start");
    size_t basic = archive_start + 4;
    size_t size = get16(file, archive_start + 2);
    if (size < fixed_header_size || size > max_basic_header_size || basic + size + 4 > file.size() ||
        ~crc32_of(file.data() + basic, size) != get32(file, basic + size))
        throw std::runtime_error("the archive's main header is damaged");
    return {basic, size};
}

}  // namespace

std::string seal_text_problem(const std::string &text)
{
    if (text.size() > seal_text_limit)
        return "the seal text has " + std::to_string(text.size()) + " characters; at most " +
               std::to_string(seal_text_limit) + " fit in the envelope";
    if (text.find('\0') != std::string::npos)
        return "the seal text holds a NUL character";
    return "";
}

EnvelopeDigest text_digest(const std::string &text)
{
    ensure_crc_table();
    EnvelopeDigest digest;
    digest_start(digest);
    for (size_t i = 0; i < text.size() && i < seal_text_limit && text[i] != '\0'; ++i)
        digest_byte(digest, uint8_t(text[i]));
    digest_finish(digest);
    return digest;
}

SignatureWords signature_for(const SignatureWords &target, const EnvelopeDigest &key)
{
    ensure_crc_table();
    // The steps depend on the key alone: decode them forwards, undo them backwards.
    std::array<TransformStep, transform_steps> steps;
    uint32_t x = first_transform_key(key);
    for (uint8_t step = 0; step < transform_steps; ++step)
        steps[step] = next_transform_step(x, step, key);
    uint32_t registers[transform_register_count];
    load_transform_registers(registers, target.data(), key);
    for (int step = transform_steps - 1; step >= 0; --step)
        undo_transform_step(registers, steps[size_t(step)]);
    SignatureWords signature;
    std::copy(registers, registers + 8, signature.begin());
    return signature;
}

namespace {

// The checks every file to be sealed passes; then the secured flag and the envelope's
// place in the main header (head holds the file from archive_start on, or its start).
uint32_t mark_secured(Bytes &head, uint64_t file_size)
{
    auto [basic, size] = main_basic_header(head, 0);
    if (head[basic + flags_slot] & flag_secured)
        throw std::runtime_error("the archive is sealed already");
    if (file_size > 0x7FFFFFFFu - envelope_block_size)
        throw std::runtime_error("the file is too large to seal");
    // The block goes at the end, after the end-of-archive marker.
    uint32_t position = uint32_t(file_size);
    head[basic + flags_slot] |= flag_secured;
    put32(&head[basic + envelope_position_slot], position);
    put16(&head[basic + envelope_length_slot], envelope_block_size);
    put32(&head[basic + size], ~crc32_of(head.data() + basic, size));
    return position;
}

// The envelope block for a file whose bytes gave file_digest (not yet finished).
void envelope_block(EnvelopeDigest file_digest, const std::string &text, uint8_t (&block)[envelope_block_size])
{
    EnvelopeDigest key = text_digest(text);
    digest_finish(file_digest);
    SignatureWords target;
    std::copy(file_digest.w, file_digest.w + 4, target.begin());
    digest_finish(file_digest);
    for (int i = 0; i < 4; ++i)
        target[size_t(4 + i)] = file_digest.w[i] ^ key.w[i];
    SignatureWords signature = signature_for(target, key);

    std::memset(block, 0, sizeof block);
    std::memcpy(block, block_tag, sizeof block_tag);
    for (size_t i = 0; i < signature.size(); ++i)
        put32(block + envelope_signature_offset + 4 * i, signature[i]);
    std::memcpy(block + envelope_text_offset, text.data(), text.size());
    scramble_envelope_text(block);
    put32(block + envelope_check_offset, envelope_block_check(block));
}

// The main header is the one record sealing changes: at most this many bytes.
constexpr size_t longest_main_record = 4 + max_basic_header_size + 4;

// Folds size bytes into the digest through the core's loop, which takes 16-bit counts.
void digest_range(EnvelopeDigest &digest, const uint8_t *bytes, size_t size)
{
    while (size > 0) {
        uint16_t piece = uint16_t(std::min<size_t>(size, 0xFFFF));
        digest_bytes(digest, bytes, piece);
        bytes += piece;
        size -= piece;
    }
}

void check_seal_text(const std::string &text)
{
    std::string problem = seal_text_problem(text);
    if (!problem.empty())
        throw std::runtime_error(problem);
    ensure_crc_table();
}

}  // namespace

uint32_t seal_file(Bytes &file, size_t archive_start, const std::string &text)
{
    check_seal_text(text);
    if (archive_start > file.size())
        throw std::runtime_error("no archive header where the archive should start");
    auto head_begin = file.begin() + std::ptrdiff_t(archive_start);
    Bytes head(head_begin, head_begin + std::ptrdiff_t(std::min(file.size() - archive_start, longest_main_record)));
    uint32_t position = mark_secured(head, file.size());
    std::copy(head.begin(), head.end(), head_begin);

    EnvelopeDigest file_digest;
    digest_start(file_digest);
    digest_range(file_digest, file.data(), file.size());
    uint8_t block[envelope_block_size];
    envelope_block(file_digest, text, block);
    file.insert(file.end(), block, block + envelope_block_size);
    return position;
}

uint32_t seal_output(ArchiveOutput &file, uint64_t archive_start, const std::string &text)
{
    check_seal_text(text);
    uint64_t size = file.size();
    if (archive_start > size)
        throw std::runtime_error("no archive header where the archive should start");
    Bytes head(size_t(std::min<uint64_t>(size - archive_start, longest_main_record)));
    file.read_at(archive_start, head.data(), head.size());
    uint32_t position = mark_secured(head, size);
    file.write_at(archive_start, head.data(), head.size());

    EnvelopeDigest file_digest;
    digest_start(file_digest);
    Bytes chunk(size_t(1) << 20);
    for (uint64_t at = 0; at < size;) {
        size_t piece = size_t(std::min<uint64_t>(chunk.size(), size - at));
        file.read_at(at, chunk.data(), piece);
        digest_range(file_digest, chunk.data(), piece);
        at += piece;
    }
    uint8_t block[envelope_block_size];
    envelope_block(file_digest, text, block);
    file.write_at(size, block, envelope_block_size);
    return position;
}

}  // namespace kov
