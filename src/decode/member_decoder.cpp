// member_decoder.cpp -- dispatch, stored copy and output sink.
#include "decode/member_decoder.h"

#include "archive/crc32.h"
#include "archive/current_header.h"
#include "console/progress.h"
#include "crypt/decryption.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "extract/extract_member.h"
#include "full/run_state.h"
#include "run/memory.h"
#include "run/program.h"
#include "full/options.h"
#include "decode/lz_decoder.h"

namespace {

constexpr uint16_t stored_chunk = 24576;
constexpr uint16_t file_block = 4096;
const char *const disk_full = "Can't write file. Disk full?";

}  // namespace

void write_member_data(const uint8_t *buffer, uint16_t count)
{
    crc32_update(buffer, count);
    if (output_file == nullptr)
        return;
    if (header.file_type == type_text && header.host_os != host_ms_dos) {
        // Text from a foreign host: 7-bit characters only.
        for (uint16_t i = 0; i < count; ++i)
            if (!stream_put(output_file, (char)(buffer[i] & 0x7F)) || stream_has_failed(output_file))
                fatal_error(Fatal::disk_full, disk_full);
        return;
    }
    uint16_t written = stream_write(output_file, buffer, count);
    if ((written < count || stream_has_failed(output_file)) && !is_device_stream(output_file))
        fatal_error(Fatal::disk_full, disk_full);
}

void copy_stored()
{
    uint8_t *buffer = static_cast<uint8_t *>(alloc_near(stored_chunk));
    debug_memory_report();
    show_progress(0);
    uint16_t chunk = (uint16_t)(file_block - (uint32_t)stream_tell(archive_file) % file_block);
    if (header.compressed_size < chunk)
        chunk = (uint16_t)header.compressed_size;
    int32_t done = 0;
    while (header.compressed_size > 0) {
        if (stream_read(archive_file, buffer, chunk) < chunk)
            fatal_error(Fatal::failure, "Can't read file or unexpected end of file");
        if (header.garbled)
            decrypt_bytes(buffer, chunk);
        done += chunk;
        show_progress(done);
        header.compressed_size -= chunk;
        write_member_data(buffer, chunk);
        chunk = header.compressed_size > stored_chunk ? stored_chunk : (uint16_t)header.compressed_size;
    }
    near_release(buffer);
}

void decode_member()
{
    progress_total = header.original_size;
    crc_register = crc32_preset;
    bool timed = diagnostic_letter('t');
    uint32_t started = timed ? read_clock() : 0;
    if (header.file_type == type_binary || header.file_type == type_text) {
        if (header.method == method_stored)
            copy_stored();
        else
            decode_lz_member();
    }
    show_progress(header.original_size);
    skip_member_data();
    if (timed)
        print("%6ld ticks, ", (int32_t)(read_clock() - started));
}
