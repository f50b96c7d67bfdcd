// extract_member.cpp -- one member: refusals, the target, the policy, the output,
// decoding, stamps and attributes, and the verdict on the member's line.
#include "extract/extract_member.h"

#include "archive/archive_driver.h"
#include "archive/current_header.h"
#include "archive/volume_state.h"
#include "crypt/decryption.h"
#include "decode/crc32.h"
#include "decode/member_decoder.h"
#include "decode/member_verdict.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/text.h"
#include "extract/display_name.h"
#include "extract/file_policy.h"
#include "extract/link_member.h"
#include "dos/linux_options.h"
#include "extract/names.h"
#include "extract/selection.h"
#include "full/options.h"
#include "full/run_state.h"
#include "run/memory.h"
#include "run/program.h"

namespace full {

namespace {

constexpr uint16_t path_size = 512;
constexpr uint16_t text_position_chunk = 24576;

char target_path[path_size];
// The stored name cannot name a file (it holds a control character, or nothing is
// left of it once made relative): the failure shows the stored name.
bool invalid_name;

// Builds the member's target in target_path; false when it does not fit or the
// name cannot be a file's.
bool build_target()
{
    invalid_name = false;
    if (options.write_to)
        return text_copy(target_path, options.write_to_name, path_size) == strlen(options.write_to_name);
    char relative[path_size];
    member_relative_name(relative, path_size);
    bool fits = join_target_path(target_path, path_size, options.target_directory, relative);
    invalid_name = relative[0] == '\0' || has_control_character(relative);
    return !invalid_name && fits;
}

// The output could not be opened (or the target cannot be): a new name, or a skip.
// Returns true when a new target waits in target_path.
bool handle_open_failure()
{
    print_name("Can't open %s", invalid_name ? name_buffer : shown_target(target_path, options.target_directory));
    invalid_name = false;  // a new name typed by the user is shown as typed
    print_char('\n');
    if (options.assume_yes || options.yes_new_name) {
        skip_member();
        ++run.error_count;
        return false;
    }
    return new_filename_dialogue(target_path);
}

// Opens the output of a binary or text member at target_path; false when the member
// was skipped instead.
bool open_output()
{
    bool continuation = (header.flags & flag_extended_position) != 0;
    const char *mode = header.file_type == type_binary ? (continuation ? "rb+" : "wb") : (continuation ? "r+" : "w");
    for (;;) {
        if (overwrite_readonly)
            set_attributes(target_path, 0);
        // -w names what the user chose, a device included; every other name is a
        // member's file.
        member_output.file = options.write_to ? open_stream(target_path, mode) : open_member_output(target_path, mode);
        if (member_output.file != nullptr) {
            position_output((int32_t)header.extended_file_position, member_output.file);
            return true;
        }
        if (!handle_open_failure())
            return false;
    }
}

void announce()
{
    if (text_equal_ignore_case(name_buffer, run.current_target)) {
        print("Extracting %s", display_name(name_buffer));
    } else {
        char shown_name[path_size];
        text_copy(shown_name, display_name(name_buffer), path_size);
        print("Extracting %s to %s", shown_name, shown_target(display_name(run.current_target), options.target_directory));
    }
    if ((header.flags & flag_extended_position) && member_output.file != nullptr)
        print(" at position %ld", stream_tell(member_output.file));
    if (!dos_like_host(header.host_os) && header.file_type == type_binary)
        print_text(", Warning! Binary file from a different OS");
    print_text("  ");
}

bool data_verified() { return member_data_verified(header.file_crc, member_output.undelivered); }

// The decoder's input: the current member's data in the archive, its count taken
// from the header (decode_current_member gives it back).
void point_input_at_member()
{
    member_input.stream = archive_file;
    member_input.memory = nullptr;
    member_input.left = header.compressed_size;
    member_input.decrypt = header.garbled ? decrypt_bytes : nullptr;
    member_input.original_size = header.original_size;
}

// decode_member on the current member; with -&t, the time it took.
void decode_current_member()
{
    point_input_at_member();
    bool timed = diagnostic_letter('t');
    uint32_t started = timed ? read_clock() : 0;
    MemberData data = MemberData::none;
    if (header.file_type == type_binary || header.file_type == type_text)
        data = header.method == method_stored ? MemberData::stored : MemberData::compressed;
    decode_member(data, header.file_type == type_text && header.host_os != host_ms_dos);
    header.compressed_size = member_input.left;
    if (timed)
        print("%6ld ticks, ", (int32_t)(read_clock() - started));
}

// The CRC-32 register (not complemented) of the member's name part, which ties the
// parts of a member across volumes.
uint32_t name_part_crc()
{
    uint32_t value = crc32_preset;
    for (const char *c = name_buffer + header.entry_name_position; *c != '\0'; ++c)
        value = crc32_step(value, (uint8_t)*c);
    return value;
}

// A part met while an earlier part of a member waits for it must belong to it.
void check_carried_name()
{
    if (name_part_crc() != volumes.carry.carry_name_crc)
        fatal_error(Fatal::failure, "Invalid multiple volume file sequence");
}

// The open output goes on into the next volume, whose part sets the stamp and the
// attributes.
void carry_output()
{
    volumes.carry.carry_stream = member_output.file;
    member_output.file = nullptr;
    volumes.carry.carry_name_crc = name_part_crc();
    far_copy_in(volumes.carry.carry_path, run.current_target, (uint16_t)(strlen(run.current_target) + 1u));
    volumes.carry.carry_stamp = header.stamp;
    print_text("Continued on next volume, ");
}

// The target of a member that starts here: built, settled with the existing-file
// policy and, for a file, opened. False when the member was skipped instead.
bool prepare_output()
{
    // A target too long for the path buffers is treated like one that cannot be opened.
    bool fits = build_target();
    PolicyResult policy = fits ? existing_file_policy(target_path) : policy_extract;
    if (fits && policy == policy_skip) {
        skip_member();
        return false;
    }
    if (fits && policy == policy_skip_error) {
        ++run.error_count;
        skip_member();
        return false;
    }
    if (fits && policy == policy_declined) {
        if (options.yes_new_name) {
            skip_member();
            return false;
        }
        if (!new_filename_dialogue(target_path))
            return false;
    }
    if (!fits && !handle_open_failure())
        return false;
    if ((header.file_type == type_binary || header.file_type == type_text) && !open_output())
        return false;
    text_copy(run.current_target, target_path, current_target_size);
    return true;
}

// Closes the output and gives the member's file (or folder) its stamp and attributes.
void finish_output()
{
    bool device = is_device_stream(member_output.file);
    bool written = finish_member_file(member_output.file, run.current_target, header.stamp, dos_like_host(header.host_os),
                                      header.file_attributes);
    member_output.file = nullptr;
    // A write that failed only at the final flush is a full disk too.
    if (!written && !device)
        fatal_error(Fatal::disk_full, "Can't write file. Disk full?");
}

bool extract_volume_label()
{
    print("Extracting %s", display_name(name_buffer));
    print_text("  ");
    skip_member_data();
    if (set_volume_label(name_buffer, options.label_drive, header.stamp)) {
        print_text("OK        \n");
        return true;
    }
    print_text("Set label error!\n");
    ++run.error_count;
    return false;
}

}  // namespace

void member_relative_name(char *relative, uint16_t size)
{
    if (options.no_paths) {
        // The name part as stored; a name part that still holds a path (a foreign
        // host's stored offset) is made relative like any other name.
        strip_path_prefix(name_buffer + header.entry_name_position, relative, size);
    } else {
        make_target_name(relative, size, name_buffer);
    }
}

bool member_precheck()
{
    if (header.min_version_to_extract > highest_extract_version)
        print("Unknown version: %d, ", header.min_version_to_extract);
    else if (header.garbled && !options.ungarble)
        print_text("File is password encrypted, ");
    else if (header.method > highest_method)
        print("Unknown method: %d, ", header.method);
    else if (header.file_type != type_binary && header.file_type != type_text &&
             header.file_type != type_directory && header.file_type != type_volume_label)
        print("Unknown file type: %d, ", header.file_type);
    else if (header.host_os == host_win95 && !lfn_mode && !options.win95_archive)
        print_text("Requires WIN95 DOS support or -j option, ");
    else
        return true;
    skip_member();
    return false;
}

void skip_member()
{
    print_name("Skipped %s\n", name_buffer);
    skip_member_data();
}

void skip_member_data()
{
    point_input_at_member();
    skip_unread_input();
}

void position_output(int32_t position, Stream *stream)
{
    stream_seek(stream, 0, seek_from_start);
    if (position <= 0)
        return;
    if (header.file_type != type_text) {
        stream_seek(stream, position, seek_from_start);
        return;
    }
    uint8_t *buffer = static_cast<uint8_t *>(alloc_near(text_position_chunk));
    for (int32_t done = 0; done < position;) {
        poll_break();
        int32_t left = position - done;
        uint16_t chunk = left < text_position_chunk ? (uint16_t)left : text_position_chunk;
        uint16_t got = stream_read(stream, buffer, chunk);
        if (got < chunk)
            fatal_error(Fatal::failure, "Can't seek to position %ld in file", position);
        done += got;
    }
    stream_seek(stream, stream_tell(stream), seek_from_start);
    near_release(buffer);
}

void discard_partial_output(const char *path)
{
    // The member's read-only attribute may already be set: clear it on the file we
    // wrote so that damaged data never stays behind. Devices are never touched.
    set_attributes(path, 0);
    delete_file(path);
}

bool extract_member()
{
    if (header.file_type == type_volume_label && !options.volume_label) {
        skip_member_data();
        return false;
    }
    if (!member_precheck()) {
        ++run.error_count;
        return false;
    }
    if (options.check_disk_space) {
        uint32_t size = (uint32_t)header.original_size;
        uint32_t clusters = run.cluster_size > 0 ? (size + run.cluster_size - 1u) / run.cluster_size * run.cluster_size : size;
        if (disk_free_bytes(options.target_directory) < clusters + options.disk_reserve) {
            print_text("Not enough disk space, ");
            skip_member();
            ++run.error_count;
            return false;
        }
    }
    if (header.file_type == type_volume_label)
        return extract_volume_label();
    // Linux: a link member becomes a link once every file is written (-w writes its text).
    const char *link_target = member_link_target();
    if (link_target != nullptr && !options.write_to)
        return extract_link_member(link_target);

    bool continuation = (header.flags & flag_extended_position) != 0;
    if (continuation && volumes.carry.carry_stream != nullptr) {
        // Its earlier part was extracted in this run: write on into that stream.
        check_carried_name();
        far_string_copy_out(run.current_target, volumes.carry.carry_path, current_target_size);
        member_output.file = volumes.carry.carry_stream;
        volumes.carry.carry_stream = nullptr;
        far_put8(volumes.carry.carry_path, 0, 0);
    } else if (continuation && volumes.carry.carry_failed) {
        // Its earlier part failed and was deleted: the rest of the member goes too.
        check_carried_name();
        volumes.carry.carry_failed = header.continues_next_volume != 0;
        skip_member();
        return false;
    } else if (!prepare_output()) {
        return false;
    }

    announce();
    if (header.garbled)
        prepare_decryption(header.password_modifier);
    decode_current_member();

    // Each part is checked on its own. A part that fails ends its member here
    // (without -r its file is deleted below, so its stream must not go on into the
    // next volume, whose parts of it are then skipped).
    bool verified = data_verified();
    if (header.continues_next_volume && member_output.file != nullptr && (verified || options.keep_partial)) {
        carry_output();
    } else {
        if (header.continues_next_volume) {
            volumes.carry.carry_failed = true;
            volumes.carry.carry_name_crc = name_part_crc();
        }
        finish_output();
    }

    if (verified) {
        print_text("OK        \n");
        run.current_target[0] = '\0';
        return true;
    }
    print_text("CRC error!\n");
    set_exit_code(exit_crc_error);
    ++run.error_count;
    // A damaged member counts as extracted only where -r keeps it.
    bool kept = options.keep_partial;
    if (!kept)
        discard_partial_output(run.current_target);
    run.current_target[0] = '\0';
    return kept;
}

bool test_member()
{
    if (!member_precheck())
        return false;
    // A part that continues a tested member is that member's (or the set is broken).
    if ((header.flags & flag_extended_position) && volumes.carry.carry_tested) {
        check_carried_name();
        volumes.carry.carry_tested = false;
    }
    print("Testing %s", display_name(name_buffer));
    print_text("  ");
    member_output.file = nullptr;
    if (header.garbled)
        prepare_decryption(header.password_modifier);
    decode_current_member();
    if (data_verified()) {
        // Its next part must follow, as it must when extracting.
        if (header.continues_next_volume) {
            volumes.carry.carry_tested = true;
            volumes.carry.carry_name_crc = name_part_crc();
            far_copy_in(volumes.carry.carry_path, name_buffer, (uint16_t)(strlen(name_buffer) + 1u));
        }
        print_text("OK        \n");
    } else {
        print_text("CRC error!\n");
        set_exit_code(exit_crc_error);
        ++run.error_count;
    }
    return true;
}

}  // namespace full
