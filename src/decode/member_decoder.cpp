// member_decoder.cpp -- dispatch, stored copy and output sink.
#include "decode/member_decoder.h"

#include "archive/current_header.h"
#include "console/progress.h"
#include "crypt/decryption.h"
#include "decode/crc32.h"
#include "decode/lz_decoder.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "full/options.h"
#include "full/run_state.h"
#include "run/memory.h"
#include "run/program.h"

namespace full {

Stream *output_file;

namespace {

constexpr uint16_t stored_chunk = 24576;
constexpr uint16_t file_block = 4096;
constexpr uint16_t skip_read_limit = 4096;
constexpr uint16_t garbled_pause_seconds = 5;
const char *const disk_full = "Can't write file. Disk full?";

// The decoder's first report (0 bytes) comes once its buffers are in place: the
// moment for the memory report of -& v.
void report_decoding(int32_t position)
{
    if (position == 0)
        debug_memory_report();
    show_progress(position);
}

// The decoder delivers to the sink, draws progress and decrypts as this program does.
const MemberSink member_sink = {write_member_data, report_decoding, decrypt_bytes};

void decode_compressed()
{
    uint8_t *window = static_cast<uint8_t *>(alloc_near(lz_window_size));
    if (!decode_lz_member(window, member_sink))
        report_bad_table();
    near_release(window);
}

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

void report_bad_table()
{
    if (header.garbled) {
        pause_seconds(garbled_pause_seconds);
        print_text("Bad file data or bad password, ");
    } else {
        print_text("Bad file data, ");
    }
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

void skip_member_data()
{
    if (header.compressed_size <= 0)
        return;
    if (header.compressed_size < (int32_t)skip_read_limit) {
        uint8_t *scratch = static_cast<uint8_t *>(alloc_near(skip_read_limit));
        stream_read(archive_file, scratch, (uint16_t)header.compressed_size);
        near_release(scratch);
    } else {
        stream_seek(archive_file, header.compressed_size, seek_from_current);
    }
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
            decode_compressed();
    }
    show_progress(header.original_size);
    skip_member_data();
    if (timed)
        print("%6ld ticks, ", (int32_t)(read_clock() - started));
}

}  // namespace full
