// garble.cpp -- the built-in garble's key stream.
#include "crypt/garble.h"

void garble_start(GarbleKey &key, const char *password, uint8_t modifier)
{
    key.password = password;
    key.modifier = modifier;
    key.position = 0;
}

void garble_bytes(GarbleKey &key, uint8_t *buffer, uint16_t count)
{
    const char *password = key.password;
    uint8_t modifier = key.modifier;
    uint16_t position = key.position;
    for (uint16_t i = 0; i < count; ++i) {
        buffer[i] ^= (uint8_t)(modifier + (uint8_t)password[position]);
        if (password[++position] == '\0')
            position = 0;
    }
    key.position = position;
}
