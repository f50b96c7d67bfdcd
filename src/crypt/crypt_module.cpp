// crypt_module.cpp -- loading the external encryption module and calling it.
#include "crypt/crypt_module.h"

#include "decode/crc32.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/platform.h"
#include "dos/stream.h"
#include "dos/text.h"
#include "extract/names.h"
#include "full/options.h"
#include "run/memory.h"
#include "run/program.h"

namespace full {

// Loads an external encryption module into far memory and runs it on a request block.
// load_crypt_module stores the segment, entry, extent and stack in module_call, so it must succeed
// before call_crypt_module is used. The caller fills in the request's function and its other
// inputs before each call and sets the loaded flag itself. What changes here from call to call is
// the one buffer the module may reach.
CryptModule crypt_module;

namespace {

// Where the module lies and how it is entered (the load fills in the rest).
ModuleBuffer module_buffer;
// The descriptor keeps pointers to the request and to module_buffer, so assigning those objects is
// enough to change what the next call sees.
ModuleCall module_call{.request = (uint8_t *)&crypt_module.request,
                       .request_bytes = crypt_request_bytes,
                       .return_slot = offsetof(CryptRequest, return_address),
                       .buffers = &module_buffer,
                       .buffer_count = 1};

bool is_standard_module(const uint8_t *image, uint16_t length)
{
    if (length < standard_module_bytes)
        return false;
    // This overwrites the shared crc_register, so no other checksum may be in progress during a
    // load.
    crc_register = crc32_preset;
    crc32_update(image, standard_module_bytes);
    return crc_register == standard_module_crc;
}

}  // namespace

void crypt_module_path(char *out, uint16_t size)
{
    const char *name = options.crypt_module_name != nullptr && options.crypt_module_name[0] != '\0'
                           ? options.crypt_module_name
                           : default_module_name;
    uint16_t directory = 0;
    // A name with a directory leaves the offset at 0 and is used as given. Otherwise the name
    // replaces the program's own file name: with "C:\KOV\X.EXE" in out, it is written from offset
    // 7.
    if (split_path(name, nullptr, nullptr) == 0 && dos_version().major >= 3 && own_executable_path(out, size))
        directory = split_path(out, nullptr, nullptr);
    format_text(out + directory, (uint16_t)(size - directory), "%s", name);
}

void load_crypt_module(const char *path)
{
    Stream *file = open_stream_or_fail(path, "rb");
    stream_seek(file, 0, seek_from_end);
    uint16_t length = (uint16_t)stream_tell(file);
    stream_seek(file, 0, seek_from_start);
    // Two bytes past the image, for an entry offset the marker ends the file before.
    if (length > 0xFFFFu - 2u)
        fatal_error(Fatal::out_of_memory, "Out of near memory");
    uint8_t *image = (uint8_t *)alloc_near((uint16_t)(length + 2u));
    // From here on length is the count really read, which the checks and the layout use.
    length = stream_read(file, image, length);
    close_stream(file);
    image[length] = image[length + 1u] = 0;

    if (!is_standard_module(image, length))
        print_text("\nWarning! Not a standard KOV garble module.\n\n");
    // Far blocks start on a paragraph, so the module's segment is the next one up.
    FarPtr block = alloc_far((uint32_t)length + module_block_extra);
    module_call.segment = far_offset(block, 16);
    far_copy_in(far_offset(module_call.segment, module_image_offset), image, length);
    // The search uses the near copy, so that copy is released only afterwards, and before a
    // missing marker ends the run.
    bool found = find_module_entry(image, length, module_call.entry);
    near_release(image);
    if (!found)
        fatal_error(Fatal::failure, "Entry point not found");
    // The 16 alignment bytes lie outside the segment. For 294 bytes the extent is 1574 and the
    // stack starts at 1540, which is 1542 rounded down to a multiple of 4.
    module_call.extent = (uint32_t)length + module_block_extra - 16u;
    module_call.stack = module_stack_offset(length);
}

uint16_t call_crypt_module(void *password, uint8_t *data)
{
    // Without this, a module that sets no result would seem to return the previous call's.
    crypt_module.request.result = 0;
    // A password is passed with its terminating zero counted; data takes its size from byte_count,
    // which must already be set.
    if (password != nullptr)
        module_buffer = ModuleBuffer{password, (uint16_t)(strlen((const char *)password) + 1u),
                                     offsetof(CryptRequest, password_address)};
    else
        module_buffer = ModuleBuffer{data, crypt_module.request.byte_count, offsetof(CryptRequest, data_address)};
    if (!run_loaded_module(module_call))
        fatal_error(Fatal::failure, "GCRYPT error");
    return crypt_module.request.result;
}

}  // namespace full
