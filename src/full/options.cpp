// options.cpp -- the command line: switch groups, the target directory, name
// arguments, the built-in command line and the completion of the options.
#include "full/options.h"

#include "archive/current_header.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/text.h"
#include "run/memory.h"
#include "run/program.h"

namespace full {

// Turns arguments into the options record and the store of name patterns. After set_defaults and
// setup_name_store, process_argument takes the arguments one at a time: switch groups change flags
// at once, while other arguments become the target directory or wait in name_args. finish_options
// then checks the values, derives the command and moves the names into name_store, where
// select_member reads them through load_pattern. Unacceptable switches end the run through
// fatal_error, but a pattern that cannot be stored only prints a message.
Options options;

namespace {

// Switch letters, and at the same position the highest digit each accepts.
const char switch_letters[] = "ABCDEFGHIJKLMNOPRSTUVWXYZ?#&*$@";
const char digit_limits[] = "1000000020000000100000000000100";

// The flag each letter acts on, in the order of switch_letters.
uint16_t *const switch_flags[] = {
    &options.skip_security,       &options.prompt_for_directory, &options.skip_time_check,
    &options.check_disk_space,    &options.cmd_extract,          &options.freshen,
    &options.ungarble,            &options.help,                 &options.no_progress,
    &options.win95_archive,       &options.skip_preset_options,  &options.cmd_list,
    &overwrite_readonly,          &options.only_new,             &options.crypt_module_switch,
    &options.match_pathname,      &options.recover_mode,         &no_share_mode,
    &options.cmd_test,            &options.update,               &options.cmd_verbose_list,
    &options.write_to,            &options.cmd_extract_paths,    &options.assume_yes,
    &options.yes_switch,          &options.help,                 &options.start_volume_number,
    &options.diagnostics,         &options.quiet,                &options.volume_label,
    &options.display_program,
};
// Only the lengths are checked here, less one for the terminator. The order of the three tables
// must be kept by hand, since one index serves them all.
static_assert(sizeof switch_flags / sizeof switch_flags[0] == sizeof switch_letters - 1);
static_assert(sizeof digit_limits == sizeof switch_letters);

const char yes_letters[] = "ACKMNORV";
// Runs parallel to yes_letters: the position of a letter there picks the flag here.
uint16_t *const yes_flags[] = {
    &options.yes_append,    &options.yes_create_dir,      &options.yes_disk_space,  &options.yes_extract,
    &options.yes_new_name,  &options.yes_overwrite,       &options.yes_erase_typeahead,
    &options.yes_next_volume,
};
static_assert(sizeof yes_flags / sizeof yes_flags[0] == sizeof yes_letters - 1);

// Not const, because finish_options places it in name_args, which holds plain char pointers.
char all_names_pattern[] = "*.*";

// Without a sign the flag is toggled, so -y given twice ends at 0, and any nonzero level also
// drops to 0.
void act_on_flag(uint16_t *flag, char sign)
{
    if (sign == '+')
        *flag = 1;
    else if (sign == '-')
        *flag = 0;
    else
        *flag = *flag ? 0 : 1;
}

// A value follows a letter unless the rest is empty or a lone sign.
bool has_value(const char *rest)
{
    if (rest[0] == '\0')
        return false;
    // Thus -g+ only sets the flag, while -g+X gives the password +X.
    return !((rest[0] == '+' || rest[0] == '-') && rest[1] == '\0');
}

// Applies a value letter; false when the letter takes no value.
bool apply_value(char letter, char *value, char *argument)
{
    switch (letter) {
    case 'G':
        options.ungarble = 1;
        // Only the pointer is kept, so the argument text must stay in place for as long as the
        // option is used. The other text values are held the same way.
        options.password = value;
        return true;
    case '&':
        options.diagnostics = 1;
        options.diagnostic_letters = value;
        return true;
    case '$':
        // Accepts one drive letter with or without a colon, such as C or C:, and nothing after it.
        if (!((upcase_ascii(value[0]) >= 'A' && upcase_ascii(value[0]) <= 'Z') &&
              (value[1] == '\0' || (value[1] == ':' && value[2] == '\0'))))
            fatal_error(Fatal::bad_command_line, "Invalid switch: %s", argument);
        options.volume_label = 1;
        options.label_drive = upcase_ascii(value[0]);
        return true;
    case 'W':
        options.write_to = 1;
        options.write_to_name = value;
        return true;
    case 'D': {
        const char *end;
        options.check_disk_space = 1;
        options.disk_reserve = text_to_number(value, &end);
        // K stands for 1000 and not 1024: -d500K reserves 500000.
        if (*end == 'K' || *end == 'k')
            options.disk_reserve *= 1000u;
        return true;
    }
    case '#':
        options.start_volume_number = (uint16_t)text_to_number(value, nullptr);
        return true;
    case 'O':
        options.crypt_module_name = value;
        return true;
    case 'Z':
        parse_yes_letters(value, value);
        return true;
    default:
        // The caller then handles the letter as a plain flag and reads what follows as further
        // switches.
        return false;
    }
}

// Stores the patterns of a list file, one per line; false when one could not be stored.
bool store_list_file(const char *path)
{
    Stream *list = open_stream_or_fail(path, "r");
    char line[pattern_size];
    bool stored_all = true;
    while (stored_all && stream_read_line(list, line, sizeof line) != nullptr) {
        uint16_t length = (uint16_t)strlen(line);
        if (length > 0 && line[length - 1] == '\n')
            line[length - 1] = '\0';
        text_trim_blanks(line);
        if (line[0] != '\0' && !store_name(line))
            stored_all = false;
    }
    close_stream(list);
    return stored_all;
}

void store_name_arguments()
{
    for (uint8_t i = 0; i < options.name_arg_count; ++i) {
        char *argument = options.name_args[i];
        if (options.list_files_enabled && argument[0] == options.list_file_prefix) {
            if (argument[1] == '\0')
                fatal_error(Fatal::bad_command_line, "Missing filename argument for %s", argument);
            options.name_stored[i] = 1;
            if (!store_list_file(argument + 1))
                return;
            continue;
        }
        if (!store_name(argument))
            return;
        options.name_stored[i] = 1;
    }
}

// Moves the slot table into a larger one; the pattern texts stay where they are and only the
// pointers to them are copied. store_name calls this when count has reached capacity. On failure
// the old table remains in use.
bool grow_name_slots()
{
    // With the limit of 16000 an eighth is 2000, cut to 1024. Capacity then grows 1024 at a time
    // to 15360, and the last step is the remaining 640, so it never passes the limit.
    uint16_t step = name_store.limit / 8u;
    if (step > 1024)
        step = 1024;
    uint16_t left = (uint16_t)(name_store.limit - name_store.count);
    if (left < step)
        step = left;
    uint16_t capacity = (uint16_t)(name_store.capacity + step);
    FarPtr slots = far_alloc((uint32_t)capacity * sizeof(FarPtr));
    if (far_is_null(slots))
        return false;
    for (uint16_t i = 0; i < name_store.count; ++i) {
        FarPtr pattern;
        far_copy_out(&pattern, far_offset(name_store.slots, (uint32_t)i * sizeof(FarPtr)), sizeof(FarPtr));
        far_copy_in(far_offset(slots, (uint32_t)i * sizeof(FarPtr)), &pattern, sizeof(FarPtr));
    }
    // The first growth has no old table to release.
    if (!far_is_null(name_store.slots))
        far_release(name_store.slots);
    name_store.slots = slots;
    name_store.capacity = capacity;
    return true;
}

}  // namespace

NameStore name_store;

void set_defaults()
{
    // Clears every field, including the names and the target directory, so it must not run after
    // arguments have been taken.
    options = Options{};
    options.list_files_enabled = 1;
    options.list_file_prefix = '!';
    options.command = 'X';
    // These two switch flags live outside Options, so the assignment above does not reset them.
    overwrite_readonly = 0;
    no_share_mode = 0;
}

void setup_name_store()
{
    name_store.limit = name_store_limit;
    name_store.capacity = 0;
    name_store.count = 0;
    name_store.slots = far_null();
    name_store.active = far_null();
}

bool is_switch_argument(const char *argument)
{
    if (options.switches_ended)
        return false;
    // Once -x has fixed the prefix, an argument such as /y is taken as a name.
    if (options.switch_prefix != 0)
        return argument[0] == options.switch_prefix;
    return argument[0] == '-' || argument[0] == '/';
}

void process_argument(char *argument)
{
    if (argument[0] == '\0')
        return;  // an empty argument names nothing
    if (is_switch_argument(argument)) {
        if (options.switch_prefix == 0)
            options.switch_prefix = argument[0];
        parse_switch_group(argument);
        return;
    }
    char last = argument[strlen(argument) - 1];
    if (options.name_arg_count == 0 && options.target_directory[0] == '\0' &&
        (last == '\\' || last == '/' || last == ':')) {
        text_copy(options.target_directory, argument, target_directory_size);
        return;
    }
    if (options.name_arg_count >= max_name_args)
        fatal_error(Fatal::bad_command_line, "Arg table overflow");
    options.name_args[options.name_arg_count++] = argument;
}

void parse_switch_group(char *argument)
{
    // A doubled prefix, -- or //, ends the switches; everything after it is a name or the
    // directory, whatever it begins with.
    if (argument[1] != '\0' && argument[2] == '\0' && argument[0] == argument[1]) {
        options.switches_ended = 1;
        return;
    }
    char *p = argument + 1;
    // For -yi2f, y is toggled, i with its digit sets no_progress to 3, and f is toggled. A digit
    // above 3 is not taken as a level and fails as an unknown letter on the next pass.
    while (*p != '\0') {
        char letter = upcase_ascii(*p);
        int index = text_find(switch_letters, letter);
        if (index < 0)
            fatal_error(Fatal::bad_command_line, "Invalid switch: %s", argument);
        char *rest = p + 1;
        // Takes the rest of the argument even when it is empty or a lone sign, so it is handled
        // before the value test.
        if (letter == '@') {
            options.display_program = 1;
            options.display_program_name = rest;
            return;
        }
        // A value uses up the whole rest of the argument, so a value letter has to be the last
        // switch in its group.
        if (has_value(rest) && apply_value(letter, rest, argument))
            return;
        uint16_t *flag = switch_flags[index];
        char next = *rest;
        if (next >= '0' && next <= '3') {
            // The letter s after -& lifts the limits up to digit 3, but only for switches that
            // come later.
            if (next > digit_limits[index] && !diagnostic_letter('s'))
                fatal_error(Fatal::bad_command_line, "Invalid switch: %s", argument);
            *flag = (uint16_t)(next - '0' + 1);
            p = rest + 1;
        } else if (next == '+' || next == '-') {
            act_on_flag(flag, next);
            p = rest + 1;
        } else {
            act_on_flag(flag, 0);
            p = rest;
        }
    }
}

// For a+o-k, yes_append is set, yes_overwrite is cleared and yes_disk_space is toggled.
void parse_yes_letters(const char *letters, const char *argument)
{
    for (const char *p = letters; *p != '\0'; ++p) {
        int index = text_find(yes_letters, upcase_ascii(*p));
        if (index < 0)
            fatal_error(Fatal::bad_command_line, "Invalid switch: %s", argument);
        char sign = p[1] == '+' || p[1] == '-' ? p[1] : 0;
        act_on_flag(yes_flags[index], sign);
        if (sign != 0)
            ++p;
    }
}

void finish_options()
{
    if (options.quiet)
        reopen_standard_output("NUL");
    upcase_name(archive_path);
    upcase_name(options.target_directory);
    if (options.write_to_name != nullptr)
        upcase_name(options.write_to_name);
    check_option_values();
    if (options.name_arg_count == 0)
        options.name_args[options.name_arg_count++] = all_names_pattern;
    if (options.recover_mode != 0)
        options.keep_partial = 1;
    if (options.volume_label && options.label_drive == 0 && options.target_directory[0] != '\0' &&
        options.target_directory[1] == ':')
        options.label_drive = options.target_directory[0];
    options.no_paths = 0;
    options.verbose = 0;
    if (options.cmd_extract) {
        options.command = 'X';
        options.no_paths = 1;
    } else if (options.cmd_extract_paths) {
        options.command = 'X';
    } else if (options.cmd_list) {
        options.command = 'L';
    } else if (options.cmd_test) {
        options.command = 'T';
    } else if (options.cmd_verbose_list) {
        options.command = 'L';
        options.verbose = 1;
    } else {
        options.command = 'X';
    }
    poll_break();
    store_name_arguments();
    name_store.active = alloc_far((uint32_t)name_store.count + 1u);
    far_fill(name_store.active, 1, (uint16_t)(name_store.count + 1u));
}

void check_option_values()
{
    // A bare -w sets the flag without a name and is caught here. After a password, -g- clears the
    // flag and the password is no longer required.
    if (options.write_to && (options.write_to_name == nullptr || options.write_to_name[0] == '\0'))
        fatal_error(Fatal::bad_command_line, "Missing filename argument for %s", "-w");
    if (options.ungarble && (options.password == nullptr || options.password[0] == '\0'))
        fatal_error(Fatal::bad_command_line, "Password option missing");
}

bool store_name(const char *pattern)
{
    size_t full_length = strlen(pattern);
    // A text too long for any near block (a host argument can be) cannot be stored.
    uint16_t length = (uint16_t)full_length;
    char *copy = full_length < 0xFFFFu ? static_cast<char *>(near_alloc((uint16_t)(length + 1u))) : nullptr;
    if (copy == nullptr) {
        print("No available memory to store %s\n", pattern);
        return false;
    }
    memcpy(copy, pattern, length + 1u);
    upcase_name(copy);
    bool stored = false;
    if (name_store.count >= name_store.limit) {
        print("Exceeded name limit of %d at %s\n", name_store.limit, pattern);
    } else if (name_store.count >= name_store.capacity && !grow_name_slots()) {
        print("No available memory to store %s\n", pattern);
    } else {
        FarPtr text = far_alloc((uint32_t)length + 1u);
        if (far_is_null(text)) {
            print("No available memory to store %s\n", pattern);
        } else {
            far_copy_in(text, copy, (uint16_t)(length + 1u));
            far_copy_in(far_offset(name_store.slots, (uint32_t)name_store.count * sizeof(FarPtr)), &text,
                        sizeof(FarPtr));
            ++name_store.count;
            stored = true;
        }
    }
    near_release(copy);
    return stored;
}

// index must be below name_store.count, as it is not checked. The slot yields the far pointer
// first, and then the text is copied.
void load_pattern(uint16_t index, char *pattern)
{
    FarPtr text;
    far_copy_out(&text, far_offset(name_store.slots, (uint32_t)index * sizeof(FarPtr)), sizeof(FarPtr));
    far_string_copy_out(pattern, text, pattern_size);
}

bool diagnostic_letter(char letter)
{
    // A bare -& has no letters, and -&- switches off letters given earlier.
    if (!options.diagnostics || options.diagnostic_letters == nullptr)
        return false;
    for (const char *p = options.diagnostic_letters; *p != '\0'; ++p)
        if (*p == letter)
            return true;
    return false;
}

}  // namespace full
