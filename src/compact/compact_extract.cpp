// compact_extract.cpp -- extracting and testing one member of KOVSFX's archive.
#include "compact/compact_extract.h"

#include "archive/current_header.h"
#include "compact/compact_console.h"
#include "compact/compact_links.h"
#include "dos/linux_options.h"
#include "compact/compact_options.h"
#include "compact/compact_reader.h"
#include "compact/compact_run.h"
#include "crypt/garble.h"
#include "decode/code_tables.h"
#include "decode/crc32.h"
#include "decode/lz_decoder.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/shown_text.h"
#include "dos/pause.h"
#include "dos/text.h"
#include "extract/names.h"
#include "run/memory.h"
#include "run/program.h"

namespace compact {

namespace {

// Extracts or tests the one member whose header was read last. compact_extract_member builds the
// path, lets check_existing_file decide whether to go ahead, opens the output and calls
// decode_and_check; compact_test_member makes the same call with output_file null, so the data is
// checked but not written. Stored and compressed data both pass through write_member_data, which
// updates the CRC and then writes. current_target names the target while it is being written and
// is emptied once it is finished or refused.
constexpr uint16_t garbled_pause_seconds = 5;
const char *const disk_full = "Can't write file!  Disk full?";

// The extraction window: the stored copy's read buffer and the decoder's window.
uint8_t *window;
// decode_and_check starts the key afresh for a member; the stored copy and the decoder then both
// use it through ungarble_bytes.
GarbleKey member_key;
char output_path[compact_path_size];

void ungarble_bytes(uint8_t *bytes, uint16_t count) { garble_bytes(member_key, bytes, count); }

// The display reads the header's count of bytes not yet read: the decoder's, here.
void report_decoding(int32_t done)
{
    header.compressed_size = member_input.left;
    report_progress(done);
}

// The decoder reports and delivers as the stored copy does.
const MemberSink member_sink = {write_member_data, report_decoding};

// The window is allocated on first use and kept for later members, so a run that only lists never
// takes the memory.
uint8_t *the_window()
{
    if (window == nullptr)
        window = static_cast<uint8_t *>(alloc_near(lz_window_size));
    return window;
}

void copy_stored()
{
    report_progress(0);
    int32_t copied = 0;
    while (header.compressed_size > 0) {
        // The comparison is made in 32 bits before the size is narrowed. Casting first would turn
        // 70000 into 4464 and cut the chunk short.
        uint16_t chunk = header.compressed_size < (int32_t)lz_window_size ? (uint16_t)header.compressed_size
                                                                           : lz_window_size;
        if (stream_read(archive_file, the_window(), chunk) < chunk)
            fatal_error(Fatal::failure, "Can't read file!  Damaged file?");
        // Ungarbling comes before write_member_data, because the CRC is taken over the plain
        // bytes.
        if (header.garbled)
            ungarble_bytes(window, chunk);
        write_member_data(window, chunk);
        // The header field itself is the loop counter, so the member's compressed size is no
        // longer available after the copy.
        header.compressed_size -= chunk;
        copied += chunk;
        report_progress(copied);
    }
}

// The member's data counted off its header; the code tables from the far heap.
void decode_compressed()
{
    member_input.stream = archive_file;
    member_input.left = header.compressed_size;
    member_input.decrypt = header.garbled ? ungarble_bytes : nullptr;
    member_input.original_size = header.original_size;
    uint8_t *window_in_use = the_window();
    symbol_table = alloc_far(symbol_table_bytes);
    small_table = alloc_far(small_table_bytes);
    bool good = decode_lz_member(window_in_use, member_sink);
    header.compressed_size = member_input.left;
    far_release(small_table);
    far_release(symbol_table);
    if (good)
        return;
    if (header.garbled)
        pause_seconds(garbled_pause_seconds);
    fatal_error(Fatal::failure, "Bad file data");
}

// Builds the output path; false when it does not fit.
bool build_output_path()
{
    char relative[compact_path_size];
    // Under e the name part is made relative too: a hostile stored position can leave
    // a path in it.
    strip_path_prefix(run.with_paths ? name_buffer : run.name_part, relative, sizeof relative);
    return join_target_path(output_path, sizeof output_path, run.target_directory, relative);
}

// The output cannot be created: reported, the member skipped and counted. False, as
// the member was not written.
bool refuse_output()
{
    run.current_target[0] = '\0';
    print("Can't open %?s", shown_target(output_path, run.target_directory));
    print_char('\n');
    skip_member();
    count_error();
    return false;
}

// Opens the member's output; false when it cannot be created. A device is never
// written: it is refused like a file that cannot be.
bool open_output()
{
    text_copy(run.current_target, output_path, compact_path_size);
    run.output_file = open_member_output(output_path, (header.file_type & 1) ? "w" : "wb");
    return run.output_file != nullptr;
}

// A member this program cannot read: garbled without a password, or part of a set of
// volumes, which it cannot follow (the part here would pass its CRC and leave the
// file cut short). Says why and passes over it; only the second is an error.
bool member_refused()
{
    if (header.flags & (flag_volume | flag_extended_position)) {
        print_text("File spans volumes, ");
        skip_member();
        count_error();
        return true;
    }
    if (header.garbled && !switch_set(ungarble)) {
        print_text("File is encrypted, ");
        skip_member();
        return true;
    }
    return false;
}

}  // namespace

void skip_member()
{
    print("Skipped %?s\n", name_buffer);
    skip_member_data();
}

void write_member_data(const uint8_t *bytes, uint16_t count)
{
    crc32_update(bytes, count);
    // The header's size counts down as the data arrives (as its compressed size does
    // as the data is read): a whole member ends at 0.
    header.original_size = (int32_t)((uint32_t)header.original_size - count);
    if (run.output_file == nullptr)
        return;
    if (header.file_type == type_text) {
        // Through the text stream byte by byte, 7-bit from other hosts.
        for (uint16_t i = 0; i < count; ++i) {
            char c = (char)(header.host_os != host_ms_dos ? bytes[i] & 0x7F : bytes[i]);
            if (!stream_put(run.output_file, c) || stream_has_failed(run.output_file))
                fatal_error(Fatal::disk_full, disk_full);
        }
        return;
    }
    if (stream_write(run.output_file, bytes, count) < count || stream_has_failed(run.output_file))
        fatal_error(Fatal::disk_full, disk_full);
}

void decode_and_check()
{
    crc_register = crc32_preset;
    if (switch_set(long_messages))
        print("%10ld bytes, ", header.original_size);
    if (header.file_type != type_directory) {
        garble_start(member_key, run.password, header.password_modifier);
        run.progress_total = header.original_size;
        if (header.method == method_stored)
            copy_stored();
        else
            decode_compressed();
        report_progress(run.progress_total);
    } else {
        header.original_size = 0;  // a directory has no data to count
    }
    // Right when the CRC-32 matches and the whole size arrived (one test for both).
    if (((~crc_register ^ header.file_crc) | (uint32_t)header.original_size) == 0) {
        print_text("OK   \n");
    } else {
        print_text("Data error!\n");
        count_error();
    }
}

bool check_existing_file(const char *path)
{
    const char *shown = shown_target(path, run.target_directory);
    FileInfo existing;
    if (!get_file_info(path, existing)) {
        if (switch_set(freshen)) {
            print("%?-12s does not exist, ", shown);
            return false;
        }
        create_member_directories(path, header.file_type);
        return true;
    }
    // The file's stamp as opening it would give it: a directory has none.
    uint32_t disk_stamp = existing.kind == type_directory ? 0 : existing.stamp;
    if (switch_set(only_new)) {
        print("%?-12s exists, ", shown);
        return false;
    }
    bool not_newer = header.stamp <= disk_stamp;
    if (!switch_set(skip_time_check) && (switch_set(freshen) || switch_set(update)) && not_newer) {
        print("%?-12s is same or newer, ", shown);
        return false;
    }
    if (switch_set(assume_yes) || switch_set(overwrite))
        return true;
    print(not_newer ? "%?-12s is same or newer, " : "%?-12s exists, ", shown);
    print_text("Overwrite? ");
    return ask_yes_no_quit();
}

void create_member_directories(const char *path, uint8_t file_type)
{
    uint16_t start = 0;
    if (path[0] != '\0' && path[1] == ':')
        start = 2;
    if (path[start] == '.' && path[start + 1] == '\\')
        start = (uint16_t)(start + 2);
    else if (path[start] == '.' && path[start + 1] == '.' && path[start + 2] == '\\')
        start = (uint16_t)(start + 3);
    if (path[start] == '\\')
        ++start;
    bool agreed = switch_set(assume_yes) || switch_set(auto_directories);
    char prefix[compact_path_size];
    for (uint16_t i = start;; ++i) {
        bool at_end = path[i] == '\0';
        if ((path[i] == '\\' && i > start) || (at_end && file_type == type_directory && i > start)) {
            memcpy(prefix, path, i);
            prefix[i] = '\0';
            int32_t attributes = get_attributes(prefix);
            if (attributes >= 0) {
                if ((attributes & attribute_directory) == 0) {
                    print("Can't make directory %?s\n", path);
                    return;
                }
            } else {
                if (!agreed) {
                    print("%?s, Create this directory? ", path);
                    if (!ask_yes_no_quit())
                        return;
                    agreed = true;
                }
                if (!make_dir(prefix)) {
                    print("Can't make directory %?s\n", prefix);
                    return;
                }
            }
        }
        if (at_end)
            return;
    }
}

bool compact_extract_member()
{
    if (member_refused())
        return false;
    // Linux: a link member becomes a link once every file is written.
    const char *link_target = member_link_target();
    if (link_target != nullptr)
        return compact_extract_link(link_target);
    // A path too long for the buffer, or one holding a control character, is refused
    // like a file that cannot be created.
    if (!build_output_path() || has_control_character(output_path))
        return refuse_output();
    if (!check_existing_file(output_path)) {
        skip_member();
        return false;
    }
    if (header.file_type != type_directory && !open_output())
        return refuse_output();
    text_copy(run.current_target, output_path, compact_path_size);
    if (strcmp(name_buffer, output_path) != 0)
        print("Extracting %?-12s to %?s, ", name_buffer, shown_target(output_path, run.target_directory));
    else
        print("Extracting %?s, ", name_buffer);
    if (switch_set(long_messages)) {
        print_text(header.host_os != host_ms_dos && header.file_type == type_binary ? ", Binary file from another OS!\n"
                                                                                      : "\n");
        print_text(header.method == method_stored ? "Unstoring     " : "Uncompressing ");
    }
    decode_and_check();
    // Stamp and attributes go on the file written (on the host, on its handle).
    bool written = finish_member_file(run.output_file, run.current_target, header.stamp, header.host_os == host_ms_dos,
                                      header.file_attributes & attribute_settable);
    run.output_file = nullptr;
    if (!written)
        fatal_error(Fatal::disk_full, disk_full);
    run.current_target[0] = '\0';
    return true;
}

bool compact_test_member()
{
    if (member_refused())
        return false;
    print("Testing %?s\n", name_buffer);
    decode_and_check();
    return true;
}

}  // namespace compact
