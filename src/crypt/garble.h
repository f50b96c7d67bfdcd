// garble.h -- the built-in garble: a repeating XOR with the password, each
// character shifted by the member's modifier byte. The same operation encrypts and
// decrypts.
#pragma once
#include <stdint.h>

// The encryption version an archive states for the built-in scheme.
constexpr uint16_t garble_version = 1;

// One member's key stream: where it stands in the password.
struct GarbleKey {
    const char *password;  // zero-terminated, not empty
    uint8_t modifier;      // the member's password modifier (0 at the start of an archive)
    uint16_t position;     // the password character for the next byte
};

// Starts a key stream at the password's first character.
inline void garble_start(GarbleKey &key, const char *password, uint8_t modifier)
{
    key.password = password;
    key.modifier = modifier;
    key.position = 0;
}
// Garbles or ungarbles count bytes in place, continuing the key stream: a member
// comes out the same whether it arrives in one block or byte by byte.
void garble_bytes(GarbleKey &key, uint8_t *buffer, uint16_t count);
