// decryption.cpp -- the password of -g applied through the built-in garble.
#include "crypt/decryption.h"

#include "crypt/garble.h"
#include "full/options.h"

namespace {
GarbleKey member_key;
}  // namespace

uint16_t prepare_decryption(uint8_t modifier)
{
    garble_start(member_key, options.password, modifier);
    return garble_version;
}

void decrypt_bytes(uint8_t *buffer, uint16_t count) { garble_bytes(member_key, buffer, count); }
