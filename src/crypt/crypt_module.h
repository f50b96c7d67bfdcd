// crypt_module.h -- the external encryption module: loaded once per run from its
// file, then called through the request block for every garbled member.
#pragma once
#include <stdint.h>

#include "crypt/crypt_request.h"

namespace full {

// The standard module (tools/kovcrypt): the CRC-32 register, not complemented, after
// its first standard_module_bytes bytes. Any other module is used after a warning.
constexpr uint16_t standard_module_bytes = 294;
constexpr uint32_t standard_module_crc = 0xB2EB66E3u;
constexpr char default_module_name[] = "KOVCRYPT.COM";

// The module of the run and the request block it is called with.
struct CryptModule {
    bool loaded;
    CryptRequest request;
};
extern CryptModule crypt_module;

// The module's path: -o as given when it names a directory, else the name (or
// KOVCRYPT.COM) in the program's own directory (DOS 3 and later; none before).
// out holds size bytes.
void crypt_module_path(char *out, uint16_t size);
// Reads the module file into a far block of its own and finds its entry; prints
// the warning for a module other than the standard one. Failures end the run.
void load_crypt_module(const char *path);
// Runs the loaded module on crypt_request (its result cleared first) with one buffer
// it may reach: the password (start) or the data (encrypt, decrypt); returns the
// result. A module that does not come back ends the run with "GCRYPT error".
uint16_t call_crypt_module(void *password, uint8_t *data);

}  // namespace full
