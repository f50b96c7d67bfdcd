// decryption.cpp -- the password of -g applied by the scheme the archive states:
// version 1 is the built-in garble, any other the external module.
#include "crypt/decryption.h"

#include "archive/header_reader.h"
#include "crypt/crypt_module.h"
#include "crypt/garble.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "full/options.h"
#include "run/memory.h"
#include "run/program.h"

namespace full {

namespace {

GarbleKey member_key;
constexpr uint16_t module_path_size = 512;

bool built_in_scheme() { return main_header.encryption_version == garble_version; }

// Once per run: the module stays loaded for every volume and member.
void load_module_once()
{
    if (crypt_module.loaded)
        return;
    char *path = (char *)alloc_near(module_path_size);
    crypt_module_path(path, module_path_size);
    print("Loading %?s\n", path);
    load_crypt_module(path);
    near_release(path);
    crypt_module.loaded = true;
}

}  // namespace

uint16_t prepare_decryption(uint8_t modifier)
{
    if (built_in_scheme()) {
        garble_start(member_key, options.password, modifier);
        return garble_version;
    }
    load_module_once();
    crypt_module.request.function = crypt_start;
    crypt_module.request.header_stamp = header.stamp;
    crypt_module.request.modifier = (uint32_t)(int32_t)(int8_t)modifier;
    return call_crypt_module(options.password, nullptr);
}

void decrypt_bytes(uint8_t *buffer, uint16_t count)
{
    if (built_in_scheme()) {
        garble_bytes(member_key, buffer, count);
        return;
    }
    if (!crypt_module.loaded)
        fatal_error(Fatal::failure, "GCRYPT error");
    crypt_module.request.function = crypt_decrypt;
    crypt_module.request.byte_count = count;
    call_crypt_module(nullptr, buffer);
}

}  // namespace full
