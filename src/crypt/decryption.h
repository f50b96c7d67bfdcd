// decryption.h -- decryption of garbled members, by the scheme the archive states.
#pragma once
#include <stdint.h>

namespace full {

// Prepares decryption for the next data (modifier 0 at the start of an archive, the
// member's password modifier before a member); returns the version of the scheme.
uint16_t prepare_decryption(uint8_t modifier);
// Decrypts count bytes in place, continuing the current member's key stream.
void decrypt_bytes(uint8_t *buffer, uint16_t count);

}  // namespace full
