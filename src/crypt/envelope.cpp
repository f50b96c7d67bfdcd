// envelope.cpp -- checking a secured archive's envelope block against its file.
#include "crypt/envelope.h"

#include "crypt/envelope_constants.h"
#include "crypt/envelope_digest.h"
#include "crypt/signature_transform.h"
#include "decode/crc32.h"
#include "dos/format.h"
#include "dos/text.h"

bool envelope_valid;

namespace {

constexpr uint32_t largest_position = 0x7FFFFFFFu;  // streams seek with signed offsets

// The text up to its first NUL, at most the whole field.
void digest_text(EnvelopeDigest &digest, const char *text)
{
    uint16_t length = 0;
    while (length < envelope_text_size && text[length] != '\0')
        ++length;
    digest_start(digest);
    digest_bytes(digest, reinterpret_cast<const uint8_t *>(text), length);
    digest_finish(digest);
}

}  // namespace

void scramble_envelope_text(uint8_t *block)
{
    for (uint16_t i = 0; i < envelope_text_size; ++i)
        block[envelope_text_offset + i] ^=
            (uint8_t)(block[envelope_signature_offset + i % envelope_signature_size] | text_scramble_mask);
}

uint32_t envelope_block_check(const uint8_t *block)
{
    uint32_t value = crc32_preset;
    for (uint16_t i = 0; i < envelope_check_offset; ++i)
        value = crc32_step(value, block[i]);
    return value;
}

uint16_t verify_envelope(Stream *stream, uint32_t position, char *text_out)
{
    print_text("*** Verifying KOV-SECURITY envelope ... ");
    int32_t resume = stream_tell(stream);
    // The block first: a missing or damaged one fails without reading the file.
    // Words, so that the signature and the check are read in place (both targets
    // are little-endian).
    uint32_t block_words[envelope_block_size / 4];
    uint8_t *block = reinterpret_cast<uint8_t *>(block_words);
    if (position > largest_position || !stream_seek(stream, (int32_t)position, seek_from_start) ||
        stream_read(stream, block, envelope_block_size) != envelope_block_size ||
        envelope_block_check(block) != block_words[envelope_check_offset / 4])
        return 1;
    scramble_envelope_text(block);
    memcpy(text_out, block + envelope_text_offset, envelope_text_size);
    text_out[envelope_text_size] = '\0';
    uint32_t *signature = block_words + envelope_signature_offset / 4;

    EnvelopeDigest text_digest, file_digest;
    digest_text(text_digest, text_out);
    stream_seek(stream, 0, seek_from_start);
    digest_start(file_digest);
    digest_stream(file_digest, stream, position);
    digest_finish(file_digest);

    // Words 0-3 must be the file's digest, words 4-7 its second finish mixed with the text's.
    signature_transform(signature, text_digest);
    uint16_t failures = 0;
    if (memcmp(signature, file_digest.w, sizeof file_digest.w) != 0)
        ++failures;
    digest_finish(file_digest);
    for (uint8_t i = 0; i < 4; ++i)
        file_digest.w[i] ^= text_digest.w[i];
    if (memcmp(signature + 4, file_digest.w, sizeof file_digest.w) != 0)
        ++failures;
    digest_release_tables();
    stream_seek(stream, resume, seek_from_start);
    if (failures == 0) {
        print_text("Valid envelope!\n");
        envelope_valid = true;
    }
    return failures;
}
