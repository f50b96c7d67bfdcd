// garble.cpp -- the built-in garble's key stream.
#include "crypt/garble.h"

// The wrap test follows each advance, so the saved position never rests on the NUL: with "abc",
// three bytes bring it back to 0.
void garble_bytes(GarbleKey &key, uint8_t *buffer, uint16_t count)
{
    const char *at = key.password + key.position;
    for (uint8_t *end = buffer + count; buffer != end; ++buffer) {
        *buffer ^= (uint8_t)(key.modifier + (uint8_t)*at++);
        if (*at == '\0')
            at = key.password;
    }
    key.position = (uint16_t)(at - key.password);
}
