// garble.cpp -- the built-in garble: a repeating XOR with the password, each
// character shifted by the member's modifier byte.
#include "crypt/garble.h"

#include "archive/header_reader.h"
#include "full/driver.h"
#include "full/options.h"

namespace {
uint8_t garble_modifier;
uint16_t password_position;
}  // namespace

uint16_t prepare_decryption(uint8_t modifier)
{
    if (main_header.encryption_version != 1)
        fatal_error("Wrong encryption version");
    garble_modifier = modifier;
    password_position = 0;
    return 1;
}

void decrypt_bytes(uint8_t *buffer, uint16_t count)
{
    const char *password = options.password;
    for (uint16_t i = 0; i < count; ++i) {
        buffer[i] ^= (uint8_t)(garble_modifier + (uint8_t)password[password_position]);
        if (password[++password_position] == '\0')
            password_position = 0;
    }
}
