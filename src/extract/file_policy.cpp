// file_policy.cpp -- the existing-file rules, folder creation and new names.
#include "extract/file_policy.h"

#include "archive/archive_format.h"
#include "archive/current_header.h"
#include "archive/stamp.h"
#include "console/query.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/linux_options.h"
#include "dos/text.h"
#include "extract/display_name.h"
#include "extract/extract_member.h"
#include "extract/names.h"
#include "full/options.h"
#include "full/run_state.h"

namespace full {

namespace {

// Decides whether a member may be written to its target, from the current header, the options and
// what is on disk. existing_file_policy makes missing folders through make_directories, or weighs
// an existing file and asks the user only when no option settles the matter. new_filename_dialogue
// sends each typed name back through that policy until one passes or the user gives up. Skips are
// reported here, but a caller that gets a skip result must still pass over the member's data; only
// the dialogue does that itself.
constexpr uint16_t target_size = 512;

// The line that compares the member with the file on disk before "Overwrite? ".
void print_comparison(const FileInfo &disk)
{
    char member_stamp[stamp_text_size];
    char disk_stamp[stamp_text_size];
    format_stamp(header.stamp, member_stamp);
    format_stamp(disk.stamp, disk_stamp);
    print("KOV %10ld %s, DISK %10ld %s\n", header.original_size, member_stamp + 2, (int32_t)disk.size, disk_stamp + 2);
}

// A target path as the member's line shows it (on Linux with '/' when the target
// folder was given so).
const char *shown_path(const char *path) { return shown_target(display_name(path), options.target_directory); }

// A "no" is kept apart from policy_skip so that the caller can still offer a new filename.
PolicyResult ask(const char *prompt) { return query_user(true, prompt) ? policy_extract : policy_declined; }

}  // namespace

// Walks the path once and cuts it at each separator, so a parent is checked or made before its
// child. "C:\a\b\f.txt" tests "C:\a", then "C:\a\b"; the last component counts as a folder only
// for type_directory.
bool make_directories(const char *path, bool assume, uint8_t file_type)
{
    uint16_t start = 0;
    // A drive, then one leading "..\", ".\" or root separator, is stepped over, since none of
    // these is a folder to create.
    if (path[0] != '\0' && path[1] == ':')
        start = 2;
    if (path[start] == '.' && path[start + 1] == '.' && is_separator(path[start + 2]))
        start = (uint16_t)(start + 3);
    else if (path[start] == '.' && is_separator(path[start + 1]))
        start = (uint16_t)(start + 2);
    else if (is_separator(path[start]))
        start = (uint16_t)(start + 1);

    bool asked = assume || options.yes_create_dir;
    char prefix[target_size];
    for (uint16_t i = start;; ++i) {
        bool at_end = path[i] == '\0';
        bool boundary = is_separator(path[i]) || (at_end && file_type == type_directory);
        // A doubled separator ends no new component, so the same folder is not tested twice; i >
        // start also keeps path[i - 1] within the string.
        if (boundary && i > start && !is_separator(path[i - 1])) {
            uint16_t length = i < target_size ? i : (uint16_t)(target_size - 1u);
            memcpy(prefix, path, length);
            prefix[length] = '\0';
            int32_t attributes = get_attributes(prefix);
            if (attributes < 0) {
                if (!asked) {
                    print("%s, Create this directory? ", shown_path(path));
                    // One yes covers every missing folder further down this path.
                    asked = query_user(true, nullptr);
                    if (!asked)
                        return false;
                }
                if (!make_dir(prefix)) {
                    print_name("Can't make directory %s\n", shown_target(prefix, options.target_directory));
                    return false;
                }
            } else if ((attributes & attribute_directory) == 0) {
                // Something that is not a folder already has this name, so nothing below it can be
                // created.
                print_name("Can't make directory %s\n", shown_target(prefix, options.target_directory));
                return false;
            }
        }
        if (at_end)
            return true;
    }
}

// The first rule that matches wins, so the order matters: refusals that need no answer come first,
// then the options that answer in advance, and the questions last.
PolicyResult existing_file_policy(const char *target)
{
    bool continuation = (header.flags & flag_extended_position) != 0;
    uint32_t member_stamp = header.stamp;
    if (!file_exists(target)) {
        // Freshening only replaces files that are there, and a continuation needs its earlier part
        // to append to, so neither may start a new file.
        if (options.freshen || continuation) {
            print("%s does not exist, ", shown_path(target));
            return policy_skip;
        }
        make_directories(target, options.assume_yes != 0, header.file_type);
        return policy_extract;
    }
    FileInfo disk;
    if (!get_file_info(target, disk)) {
        print_name("Can't open %s", shown_target(target, options.target_directory));
        print_text(", ");
        return policy_skip_error;
    }
    // This text may lie in display_name's static buffer, so no display_name or print_name call may
    // come before its last use.
    const char *shown = shown_path(target);
    if (options.only_new) {
        print("%s exists, ", shown);
        return policy_skip;
    }
    // Equal stamps count as not newer, so the member is skipped on a tie.
    if (!options.skip_time_check && (options.freshen || options.update) && member_stamp <= disk.stamp) {
        print("%s is same or newer, ", shown);
        return policy_skip;
    }
    // Nobody will be asked here, so a differing stamp is taken as a sign that the file is not the
    // earlier part, and appending is refused as an error.
    if (options.assume_yes && !options.skip_time_check && continuation && member_stamp != disk.stamp) {
        print("%s is not the same date/time, ", shown);
        return policy_skip_error;
    }
    if (options.assume_yes)
        return policy_extract;
    if (continuation && options.yes_append)
        return policy_extract;
    if (continuation) {
        print(member_stamp != disk.stamp ? "%s is not the same date/time, " : "%s exists, ", shown);
        // The question is formatted first because ask takes finished text, not a format with
        // arguments.
        format_text(run.message_buffer, message_buffer_size, "Append at position %ld? ",
                    (int32_t)header.extended_file_position);
        return ask(run.message_buffer);
    }
    if (options.yes_overwrite)
        return policy_extract;
    print_comparison(disk);
    print(member_stamp <= disk.stamp ? "%s is same or newer, " : "%s exists, ", shown_path(target));
    return ask("Overwrite? ");
}

// Overwrites target in place with the typed name, which is not joined to the target folder. On
// false the member has already been skipped and counted as an error, so the caller must do neither
// again.
bool new_filename_dialogue(char *target)
{
    if (query_user(true, "OK to extract to a new filename? ")) {
        for (;;) {
            // Keys pressed before the prompt would otherwise be read as the filename.
            if (options.yes_erase_typeahead)
                flush_keyboard();
            print_text("Enter new filename (C/R skips): ");
            read_line(target, target_size);
            if (target[0] == '\0')
                break;
            upcase_name(target);
            // Any other result, a declined overwrite included, asks for yet another name.
            if (existing_file_policy(target) == policy_extract)
                return true;
        }
    }
    // Reached both by refusing a new name and by entering an empty one.
    print_name("Skipped %s\n", name_buffer);
    skip_member_data();
    ++run.error_count;
    return false;
}

}  // namespace full
