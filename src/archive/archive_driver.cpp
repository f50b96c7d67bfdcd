// archive_driver.cpp -- one archive file from opening to its totals.
#include "archive/archive_driver.h"

#include "archive/archive_search.h"
#include "archive/builtin_command_line.h"
#include "archive/header_reader.h"
#include "archive/stamp.h"
#include "archive/volume_state.h"
#include "console/comment_display.h"
#include "console/query.h"
#include "crypt/decryption.h"
#include "crypt/envelope.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/pause.h"
#include "dos/text.h"
#include "extract/extract_member.h"
#include "extract/listing.h"
#include "extract/selection.h"
#include "full/options.h"
#include "full/run_state.h"
#include "run/program.h"

namespace full {

namespace {

// Carries one volume of an archive from opening to totals. process_archive clears the per-volume
// state, finds and reads the main header, settles the options, shows the comment, checks the
// envelope and then hands the members to process_members. The functions share the globals options,
// run, header, main_header and archive_file, while ArchivePass holds this volume's counts and
// volumes carries sums from one volume to the next. volumes.continuing marks a later volume, for
// which the option set-up and the questions are skipped.
constexpr uint16_t default_archive_buffer = 8192;
// The envelope check reads every byte before the envelope: a bigger buffer asks DOS
// a quarter as often, where far memory allows it.
constexpr uint16_t default_envelope_buffer = 32768;
uint8_t host_count;  // entries of the host OS names table, counted per archive

void reset_volume_state(ArchivePass &pass)
{
    pass = ArchivePass{};
    main_header.secured = 0;
    main_header.alternate_names = 0;
    search_limit = 0;
    header.continues_next_volume = 0;
    header.stamp = 0;
    header.first_header_size = fixed_header_size;
    host_count = host_os_count();
    run.archive_buffer_size = default_archive_buffer;
    run.envelope_buffer_size = default_envelope_buffer;
    if (options.diagnostics && options.diagnostic_letters != nullptr) {
        for (const char *p = options.diagnostic_letters; *p != '\0'; ++p) {
            if (*p == 'b') {
                // A diagnostic text with b4096 in it sets both buffers to 4096 bytes. Zero or
                // anything above 0xFFF0 leaves the defaults, and the first b ends the scan even
                // then.
                uint32_t size = text_to_number(p + 1, nullptr);
                if (size > 0 && size <= 0xFFF0u)
                    run.archive_buffer_size = run.envelope_buffer_size = (uint16_t)size;
                break;
            }
        }
    }
}

// The check through the envelope's buffer where it can have one, then the archive's again
// (kept, should far memory not allow the smaller one back).
bool envelope_verifies()
{
    // Equal sizes need no change, as after a b diagnostic. If the larger buffer is refused, the
    // check still runs through the present one, only with more reads.
    bool widened = run.envelope_buffer_size != run.archive_buffer_size &&
                   stream_set_buffer(archive_file, run.envelope_buffer_size);
    bool valid = verify_envelope(archive_file, main_header.envelope_position, run.envelope_signature) == 0;
    if (widened)
        stream_set_buffer(archive_file, run.archive_buffer_size);
    return valid;
}

void print_archive_dates()
{
    char stamp[stamp_text_size];
    format_stamp(header.stamp, stamp);
    print("Archive created: %s", stamp);
    if (header.archiver_version >= 6) {
        format_stamp(main_header.modified_stamp, stamp);
        print(", modified: %s", stamp);
    }
    print_char('\n');
}

// -b: confirm the directory given, or ask for one.
void ask_install_directory()
{
    if (options.target_directory[0] != '\0') {
        print("\nOK to install to directory %?s ? ", options.target_directory);
        // Yes keeps the directory as given; no falls through to the prompt, whose answer replaces
        // it.
        if (query_user(false, nullptr))
            return;
    }
    print_text("\nEnter the install directory (blank = current): ");
    // The limit holds back two places, for the backslash added below and the closing zero.
    read_line(options.target_directory, target_directory_size - 2u);
    text_trim_blanks(options.target_directory);
    uint16_t length = (uint16_t)strlen(options.target_directory);
    // A blank answer leaves the text empty, meaning the current directory; a backslash added here
    // would turn it into the root.
    if (length == 0)
        return;
    if (options.target_directory[length - 1] != '\\')
        text_append(options.target_directory, "\\", target_directory_size);
    upcase_name(options.target_directory);
}

void process_members(ArchivePass &pass)
{
    // A member carried from the last volume continues with this volume's first header.
    bool carried_in = carry_waiting();
    while (read_header(false, archive_file, archive_path)) {
        ++pass.member_index;
        // Only the volume's first header can continue the carried member. Without the extended
        // position flag it is a different member, so the carried one is given up and this header
        // is handled as usual.
        if (carried_in && (header.flags & flag_extended_position) == 0)
            abandon_carried_member();
        carried_in = false;
        bool selected = select_member() != 0;
        switch (options.command) {
        case 'X':
            if (selected) {
                if (extract_member())
                    ++pass.files_processed;
                run.current_target[0] = '\0';
            } else {
                skip_member_data();
            }
            break;
        case 'T':
            if (selected) {
                if (test_member())
                    ++pass.files_processed;
            } else {
                skip_member_data();
            }
            break;
        default:
            if (selected && list_member(pass))
                ++pass.files_processed;
            // Listing reads no member data, so it is skipped whether or not the member was
            // selected; the next read_header must start at a header.
            skip_member_data();
            break;
        }
    }
    // Still set only if the volume had no member header at all, so nothing came to continue the
    // carried member.
    if (carried_in)
        abandon_carried_member();
}

void print_totals(const ArchivePass &pass)
{
    if (options.command != 'L') {
        print("%5ld file(s)\n", (int32_t)pass.files_processed);
        return;
    }
    print_text("------------ ---------- ---------- -----\n");
    print_totals_line(pass.files_processed, pass.sum_original, pass.sum_compressed);
    // The volume's counts are already in volumes here, so the two are equal for a single volume.
    // With three files from earlier volumes and two from this one, 5 > 2 prints the second line.
    if (volumes.total_processed > pass.files_processed)
        print_totals_line(volumes.total_processed, volumes.total_original, volumes.total_compressed);
    if (options.check_disk_space) {
        uint32_t free = disk_free_bytes(options.target_directory);
        uint32_t needed = pass.disk_needed + options.disk_reserve;
        // Both values are unsigned, so the difference is taken only after this test; otherwise
        // ample free space would wrap to a huge shortfall.
        if (needed > free) {
            print("Not enough disk space for extraction. Overflow by over %ld bytes.\n", (int32_t)(needed - free));
            ++run.error_count;
        }
    }
}

}  // namespace

// Whenever this returns, archive_file is null again, whether the volume was processed, could not
// be opened or held no archive. Other failures leave through fatal_error, and a refused extraction
// through exit_run.
void process_archive(ArchivePass &pass)
{
    reset_volume_state(pass);
    apply_volume_name();
    main_header.more_volumes = 1;
    poll_break();
    run.break_enabled = false;
    archive_file = open_stream(archive_path, "rb");
    run.break_enabled = true;
    if (archive_file == nullptr) {
        // Without either yes option the failure is reported and control goes back to the caller;
        // with one of them the run ends here.
        if (!(options.assume_yes || options.yes_next_volume)) {
            show_banner();
            print("Can't open %s", archive_path);
            print_char('\n');
            return;
        }
        fatal_error(Fatal::cannot_open, "Can't open %s", archive_path);
    }
    volumes.number = volume_number_of(archive_path);
    if (!stream_set_buffer(archive_file, run.archive_buffer_size))
        fatal_error(Fatal::out_of_memory, "Out of memory");
    // The first volume is searched from the end of the program's image; a
    // continuation volume from its start, with an absolute bound.
    ImageEnd image{0, 0};
    if (!volumes.continuing && !locate_image_end(archive_file, image))
        fatal_error(Fatal::failure, "Can't read file or unexpected end of file");
    pass.archive_start = search_archive_header(archive_file, image.bound_origin, false);
    if (pass.archive_start == -1) {
        show_banner();
        print("%s is not an KOV archive", archive_path);
        print_char('\n');
        close_stream(archive_file);
        archive_file = nullptr;
        set_exit_code(exit_not_an_archive);
        ++run.error_count;
        return;
    }
    // The search has moved the stream, and read_header reads from wherever it stands.
    stream_seek(archive_file, pass.archive_start, seek_from_start);
    if (!read_header(true, archive_file, archive_path))
        fatal_error(Fatal::failure, "Invalid comment header");

    uint16_t comment_start = 0;
    if (!volumes.continuing) {
        // The comment's switches must be in before finish_options completes the set. The result is
        // where the displayable text starts; it stays 0, showing the whole comment, when the
        // preset options are skipped or the volume is a continuation.
        if (!options.skip_preset_options)
            comment_start = apply_builtin_command_line(comment_buffer, process_argument);
        finish_options();
        show_banner();
        print("Processing archive: %s\n", archive_path);
        print_archive_dates();
        // Waits for finish_options, since the comment's command line can still affect the target
        // directory.
        if (options.check_disk_space)
            run.cluster_size = cluster_bytes(options.target_directory);
        if (options.ungarble) {
            uint16_t version = prepare_decryption(0);
            // A version of 0 in the main header is accepted with any decryption version; any other
            // must match exactly.
            if (main_header.encryption_version != 0 && main_header.encryption_version != version)
                fatal_error(Fatal::failure, "Wrong encryption version");
        }
        if (options.win95_archive == 1)
            lfn_mode = false;
    }
    show_comment(far_offset(comment_buffer, comment_start));
    if (!volumes.continuing && options.command == 'X' && !options.assume_yes && !options.yes_extract &&
        !query_user(false, "Continue extraction? "))
        exit_run(exit_stopped);
    if (!volumes.continuing && options.prompt_for_directory)
        ask_install_directory();
    // Done before the first member is touched, so a damaged secured archive ends the run with
    // nothing extracted from it.
    if (main_header.secured && !options.skip_security && !envelope_verifies()) {
        pause_seconds(5);
        fatal_error(Fatal::failure, "\n*** Damaged KOV-SECURED archive!");
    }
    header.stamp = 0;
    trust_target_folder(options.target_directory);
    // With a start volume of 3, this archive supplies only its header, comment and options: no
    // member is processed, and the state is set to continue at volume 3. Clearing the option makes
    // the jump happen once.
    if (options.start_volume_number != 0) {
        volumes.number = options.start_volume_number;
        options.start_volume_number = 0;
        volumes.continuing = true;
    } else {
        process_members(pass);
    }
    // Added before print_totals, which compares these sums with the volume's own counts.
    volumes.total_processed += pass.files_processed;
    volumes.total_original += pass.sum_original;
    volumes.total_compressed += pass.sum_compressed;
    print_totals(pass);
    close_stream(archive_file);
    archive_file = nullptr;
    // An empty volume is no error while more are to follow; only when the last one ends with
    // nothing processed in any volume is the exit code set.
    if (volumes.total_processed == 0 && !main_header.more_volumes) {
        set_exit_code(exit_stopped);
        ++run.error_count;
    }
    if (envelope_valid)
        print("*** Valid KOV-SECURITY envelope signature: \n*** %s\n", run.envelope_signature);
}

}  // namespace full
