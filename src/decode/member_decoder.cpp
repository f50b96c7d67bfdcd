// member_decoder.cpp -- dispatch, stored copy and output sink.
#include "decode/member_decoder.h"

#include "console/progress.h"
#include "decode/code_tables.h"
#include "decode/crc32.h"
#include "decode/lz_decoder.h"
#include "dos/file_services.h"
#include "dos/pause.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "run/memory.h"
#include "run/program.h"

namespace full {

MemberOutput member_output;

namespace {

constexpr uint16_t stored_chunk = 24576;
constexpr uint16_t file_block = 4096;
constexpr uint16_t skip_read_limit = 4096;
constexpr uint16_t garbled_pause_seconds = 5;
const char *const disk_full = "Can't write file. Disk full?";

bool seven_bit_output;  // the member being written is text from another host

// The decoder's first report (0 bytes) comes once its buffers are in place: the
// moment for the memory report of -& v.
void report_decoding(int32_t position)
{
    if (position == 0)
        debug_memory_report();
    show_progress(position);
}

// The decoder delivers to the sink and draws progress as this program does.
const MemberSink member_sink = {write_member_data, report_decoding};

// The window from the near heap and the code tables from the far heap, for the
// member only.
void decode_compressed()
{
    uint8_t *window = static_cast<uint8_t *>(alloc_near(lz_window_size));
    symbol_table = alloc_far(symbol_table_bytes);
    small_table = alloc_far(small_table_bytes);
    if (!decode_lz_member_with(window, member_sink, decode_lz_symbols_fast))
        report_bad_table();
    far_release(small_table);
    far_release(symbol_table);
    near_release(window);
}

}  // namespace

void write_member_data(const uint8_t *buffer, uint16_t count)
{
    crc32_update(buffer, count);
    member_output.undelivered -= count;
    if (member_output.file == nullptr)
        return;
    if (seven_bit_output) {
        // Text from a foreign host: 7-bit characters only.
        for (uint16_t i = 0; i < count; ++i)
            if (!stream_put(member_output.file, (char)(buffer[i] & 0x7F)) || stream_has_failed(member_output.file))
                fatal_error(Fatal::disk_full, disk_full);
        return;
    }
    uint16_t written = stream_write(member_output.file, buffer, count);
    if ((written < count || stream_has_failed(member_output.file)) && !is_device_stream(member_output.file))
        fatal_error(Fatal::disk_full, disk_full);
}

void report_bad_table()
{
    if (member_input.decrypt != nullptr) {
        pause_seconds(garbled_pause_seconds);
        print_text("Bad file data or bad password, ");
    } else {
        print_text("Bad file data, ");
    }
}

void copy_stored()
{
    MemberInput &in = member_input;
    int32_t &left = in.left;
    uint8_t *buffer = static_cast<uint8_t *>(alloc_near(stored_chunk));
    debug_memory_report();
    show_progress(0);
    // Bytes in memory count as starting on a boundary.
    uint32_t at = in.memory == nullptr ? (uint32_t)stream_tell(in.stream) : 0;
    uint16_t chunk = (uint16_t)(file_block - at % file_block);
    if (left < chunk)
        chunk = (uint16_t)left;
    int32_t done = 0;
    while (left > 0) {
        if (take_input_bytes(buffer, chunk) < chunk)
            fatal_error(Fatal::failure, "Can't read file or unexpected end of file");
        if (in.decrypt != nullptr)
            in.decrypt(buffer, chunk);
        done += chunk;
        show_progress(done);
        left -= chunk;
        write_member_data(buffer, chunk);
        chunk = left > stored_chunk ? stored_chunk : (uint16_t)left;
    }
    near_release(buffer);
}

void skip_unread_input()
{
    int32_t left = member_input.left;
    if (left <= 0)
        return;
    if (left < (int32_t)skip_read_limit) {
        // A short way is read rather than sought.
        uint8_t *scratch = static_cast<uint8_t *>(alloc_near(skip_read_limit));
        take_input_bytes(scratch, (uint16_t)left);
        near_release(scratch);
    } else {
        pass_input_bytes(left);
    }
}

void decode_member(MemberData data, bool seven_bit)
{
    member_output.progress_total = member_input.original_size;
    member_output.undelivered = data == MemberData::none ? 0 : (uint32_t)member_input.original_size;
    crc_register = crc32_preset;
    seven_bit_output = seven_bit;
    if (data == MemberData::stored)
        copy_stored();
    else if (data == MemberData::compressed)
        decode_compressed();
    show_progress(member_input.original_size);
    skip_unread_input();
}

}  // namespace full
