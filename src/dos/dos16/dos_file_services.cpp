// dos_file_services.cpp -- the file-system services on DOS: the long-name (71xxh)
// and classic forms of every path operation, over dos_call.
//
// Two rules of our own on top of the operations' contracts: delete_file removes
// nothing but a regular file (a device or folder is refused before anything is
// touched), and reopen_standard_output points handle 1 at a device by 46h.

#include "dos/dos16/dos_call.h"
#include "dos/file_services.h"
#include "dos/text.h"


namespace {

constexpr uint16_t path_size = 260;
constexpr uint16_t device_bit = 0x80;

// Open access and sharing bits (3Dh AL).
enum : uint8_t {
    access_read = 0x00,
    access_write = 0x01,
    access_read_write = 0x02,
    share_deny_all = 0x10,
    share_deny_write = 0x20,
    share_deny_none = 0x40,
};

// Offsets in the classic find block (4Eh) and the long-name find record (714Eh).
constexpr uint16_t find_block_size = 43;
constexpr uint16_t classic_attributes = 0x15, classic_time = 0x16, classic_date = 0x18, classic_size = 0x1A;

// Extended FCB (volume label calls).
constexpr uint16_t fcb_size = 64;
constexpr uint16_t fcb_attribute = 6, fcb_drive = 7, fcb_name = 8;
constexpr uint16_t fcb_rename_new = 7 + 0x10;  // where 29h parses the new name (its drive byte)

// The country's case map: looked up once, on the first upper-casing.
enum class CaseMap : uint8_t { unknown, missing, present };
CaseMap case_map_state = CaseMap::unknown;
uint32_t case_map_routine;

uint16_t read16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t read32(const uint8_t *p) { return read16(p) | ((uint32_t)read16(p + 2) << 16); }

// A classic call: true when the carry comes back clear. A failure leaves its code in
// dos_error_number, as the C runtimes keep it.
bool classic_call(Registers &r)
{
    r.carry = 0;
    dos_call(r);
    if (r.carry)
        dos_error_number = (uint16_t)r.ax;
    return !r.carry;
}

bool sharing_available() { return dos_at_least(3, 0); }

// The path to give a classic open: the short alias in lfn_mode.
void classic_name_of(const char *path, char *name)
{
    text_copy(name, path, path_size);
    if (lfn_mode)
        long_name_forms->short_name(path, name, path_size);
}

int16_t open_handle(const char *name, uint8_t mode_bits)
{
    Registers r;
    r.ax = 0x3D00u | mode_bits;
    r.dx = (uintptr_t)name;
    return classic_call(r) ? (int16_t)r.ax : no_handle;
}

int16_t create_handle(const char *name, uint16_t attributes)
{
    Registers r;
    r.ax = 0x3C00;
    r.cx = attributes;
    r.dx = (uintptr_t)name;
    return classic_call(r) ? (int16_t)r.ax : no_handle;
}

// Creates or truncates name and opens it with mode_bits. 3Ch takes no sharing bits,
// so with sharing the fresh file is closed and opened again with them.
int16_t create_and_open(const char *name, uint8_t mode_bits, bool sharing)
{
    int16_t handle = create_handle(name, 0);
    if (handle == no_handle || !sharing)
        return handle;
    handle_close(handle);
    return open_handle(name, mode_bits);
}

// The DOS open behind a mode string (flags from stream_mode_flags).
int16_t open_for_mode(const char *name, char kind, uint8_t flags, bool sharing)
{
    bool reads = (flags & stream_readable) != 0, writes = (flags & stream_writable) != 0;
    uint8_t bits = reads && writes ? access_read_write : writes ? access_write : access_read;
    if (sharing)
        bits |= kind == 'r' && !writes ? share_deny_none : share_deny_write;
    switch (kind) {
    case 'r':
        return open_handle(name, bits);
    case 'w':
        return create_and_open(name, bits, sharing);
    default: {  // 'a': an existing file is kept
        int16_t handle = open_handle(name, bits);
        if (handle == no_handle && dos_error_number == 2)
            handle = create_and_open(name, bits, sharing);
        return handle;
    }
    }
}

// The INT 24h vector (35h), and setting it (25h).
uint32_t critical_vector()
{
    Registers r;
    r.ax = 0x3524;
    dos_call(r);
    return ((uint32_t)r.es << 16) | (uint16_t)r.bx;
}

void set_critical_vector(uint32_t entry)
{
    Registers r;
    r.ax = 0x2524;
    r.ds = (uint16_t)(entry >> 16);
    r.dx = (uint16_t)entry;
    dos_call(r);
}

// The disk transfer area in use (2Fh), and setting it (1Ah).
uint32_t current_dta()
{
    Registers r;
    r.ax = 0x2F00;
    dos_call(r);
    return ((uint32_t)r.es << 16) | (uint16_t)r.bx;
}

void set_dta(uint16_t segment, uintptr_t offset)
{
    Registers r;
    r.ax = 0x1A00;
    r.ds = segment;
    r.dx = offset;
    dos_call(r);
}

void restore_dta(uint32_t saved) { set_dta((uint16_t)(saved >> 16), (uint16_t)saved); }

// The drive a path names (A: = 1), or 0 for the current drive.
uint8_t drive_of(const char *path)
{
    while (*path == ' ')
        ++path;
    if (path[0] != '\0' && path[1] == ':')
        return (uint8_t)(upcase_ascii(path[0]) - 'A' + 1);
    return 0;
}

// 36h for the path's drive; false when DOS cannot report it.
bool drive_space(const char *path, Registers &r)
{
    r.ax = 0x3600;
    r.dx = drive_of(path);
    dos_call(r);
    return (uint16_t)r.ax != 0xFFFF;
}

// Opens the file read-only and asks whether the handle is a device; false when it
// cannot be opened.
bool names_regular_file(const char *path)
{
    char name[path_size];
    classic_name_of(path, name);
    int16_t handle = open_handle(name, sharing_available() ? access_read | share_deny_none : access_read);
    if (handle == no_handle)
        return false;
    bool device = (handle_device_info(handle) & device_bit) != 0;
    handle_close(handle);
    return !device;
}

void look_up_case_map()
{
    case_map_state = CaseMap::missing;
    if (!dos_at_least(3, 0))
        return;
    uint8_t info[34];
    Registers r;
    r.ax = 0x3800;
    r.dx = (uintptr_t)info;
    dos_call(r);
    if (r.carry)
        return;
    case_map_routine = read32(info + 18);
    if (case_map_routine != 0)
        case_map_state = CaseMap::present;
}

}  // namespace

void forget_case_map() { case_map_state = CaseMap::unknown; }

Stream *open_stream(const char *path, const char *mode)
{
    uint8_t flags = stream_mode_flags(mode);
    if (flags == 0)
        return nullptr;
    char name[path_size];
    text_copy(name, path, sizeof name);
    if (lfn_mode) {
        // A file to be written is made under its long name first, then opened through
        // its alias.
        if ((text_find(mode, 'a') >= 0 || text_find(mode, 'w') >= 0) && !file_access(path, 0) &&
            !long_name_forms->create(path))
            return nullptr;
        long_name_forms->short_name(path, name, sizeof name);
    }
    bool sharing = !no_share_mode && sharing_available();
    int16_t handle = open_for_mode(name, mode[0], flags, sharing);
    if (handle == no_handle)
        return nullptr;
    Stream *stream = stream_attach(handle, flags);
    if (stream == nullptr)
        handle_close(handle);
    return stream;
}

bool file_exists(const char *path)
{
    if (!dos_at_least(3, 10))
        return file_access(path, 0);
    uint32_t previous = critical_vector();
    set_critical_vector(fail_critical_errors_entry());
    bool exists = file_access(path, 0);
    set_critical_vector(previous);
    return exists;
}

bool file_in_use(const char *path)
{
    if (!sharing_available() || no_share_mode)
        return false;
    char name[path_size];
    classic_name_of(path, name);
    int16_t handle = open_handle(name, access_read | share_deny_all);
    if (handle == no_handle)
        return true;
    handle_close(handle);
    return false;
}

bool find_file(const char *path, uint16_t attribute_mask, FoundFile &found)
{
    if (lfn_mode)
        return long_name_forms->find(path, attribute_mask, found);
    uint8_t block[find_block_size];
    uint32_t saved = current_dta();
    set_dta(dos_data_segment, (uintptr_t)block);
    Registers r;
    r.ax = 0x4E00;
    r.cx = attribute_mask;
    r.dx = (uintptr_t)path;
    bool ok = classic_call(r);
    restore_dta(saved);
    if (!ok)
        return false;
    found.attributes = block[classic_attributes];
    found.stamp = ((uint32_t)read16(block + classic_date) << 16) | read16(block + classic_time);
    found.size = read32(block + classic_size);
    return true;
}

int32_t get_attributes(const char *path)
{
    Registers r;
    r.dx = (uintptr_t)path;
    bool ok;
    if (lfn_mode) {
        r.bx = 0;
        ok = long_name_forms->call(0x7143, r);
    } else {
        r.ax = 0x4300;
        ok = classic_call(r);
    }
    return ok ? (int32_t)(uint16_t)r.cx : -1;
}

bool set_attributes(const char *path, uint16_t attributes)
{
    Registers r;
    r.cx = attributes & attribute_settable;
    r.dx = (uintptr_t)path;
    bool ok;
    if (lfn_mode) {
        r.bx = 1;
        ok = long_name_forms->call(0x7143, r);
    } else {
        r.ax = 0x4301;
        ok = classic_call(r);
    }
    return ok;
}

bool make_dir(const char *path)
{
    Registers r;
    r.dx = (uintptr_t)path;
    bool ok;
    if (lfn_mode) {
        ok = long_name_forms->call(0x7139, r);
    } else {
        r.ax = 0x3900;
        ok = classic_call(r);
    }
    return ok;
}

bool delete_file(const char *path)
{
    if (file_in_use(path))
        return false;
    int32_t attributes = get_attributes(path);
    if (attributes < 0 || (attributes & (attribute_directory | attribute_volume_label)) || !names_regular_file(path))
        return false;
    if (overwrite_readonly)
        set_attributes(path, 0);
    Registers r;
    r.dx = (uintptr_t)path;
    bool ok;
    if (lfn_mode) {
        r.cx = 0x0025;  // CL search attributes read-only, system, archive; CH none required
        r.si = 0;       // no wildcards
        ok = long_name_forms->call(0x7141, r);
    } else {
        r.ax = 0x4100;
        ok = classic_call(r);
    }
    return ok;
}

bool handle_set_stamp(int16_t handle, uint32_t stamp)
{
    Registers r;
    r.ax = 0x5701;
    r.bx = (uint16_t)handle;
    r.cx = (uint16_t)stamp;
    r.dx = (uint16_t)(stamp >> 16);
    return classic_call(r);
}


bool set_volume_label(const char *label, char drive_letter, uint32_t stamp)
{
    if (reported_dos_version.major < 2)
        return false;
    uint8_t found[fcb_size];
    uint8_t fcb[fcb_size];
    memset(found, 0, sizeof found);
    memset(fcb, 0, sizeof fcb);
    fcb[0] = 0xFF;
    fcb[fcb_attribute] = attribute_volume_label;
    fcb[fcb_drive] = drive_letter != 0 ? (uint8_t)(upcase_ascii(drive_letter) - 'A' + 1) : 0;
    memset(fcb + fcb_name, '?', 11);

    uint32_t saved = current_dta();
    set_dta(dos_data_segment, (uintptr_t)found);
    Registers search;
    search.ax = 0x1100;
    search.dx = (uintptr_t)fcb;
    dos_call(search);
    restore_dta(saved);
    bool present = (uint8_t)search.ax == 0;

    if (reported_dos_version.major == 2) {
        // DOS 2 has no handle call for labels: rename the old one or create an FCB entry.
        Registers parse;
        parse.ax = 0x2903;
        parse.si = (uintptr_t)label;
        parse.di = (uintptr_t)(present ? found + fcb_rename_new : fcb + fcb_drive);
        dos_call(parse);
        Registers r;
        r.ax = present ? 0x1700 : 0x1600;
        r.dx = (uintptr_t)(present ? found : fcb);
        dos_call(r);
        if (!present && (uint8_t)r.ax == 0) {
            r = Registers{};
            r.ax = 0x1000;
            r.dx = (uintptr_t)fcb;
            dos_call(r);
        }
        return (uint8_t)r.ax == 0;
    }

    if (present) {
        Registers r;
        r.ax = 0x1300;
        r.dx = (uintptr_t)found;
        dos_call(r);
    }
    char name[path_size];
    name[0] = '\0';
    if (drive_letter != 0) {
        name[0] = drive_letter;
        name[1] = ':';
        name[2] = '\0';
    }
    text_append(name, label, sizeof name);
    int16_t handle = create_handle(name, attribute_volume_label);
    if (handle == no_handle)
        return false;
    handle_set_stamp(handle, stamp);
    handle_close(handle);
    return true;
}

uint32_t disk_free_bytes(const char *path)
{
    Registers r;
    if (!drive_space(path, r))
        return 0x7FFFFFFFu;
    return (uint32_t)(uint16_t)r.bx * (uint16_t)r.ax * (uint16_t)r.cx;
}

uint32_t cluster_bytes(const char *path)
{
    Registers r;
    if (!drive_space(path, r))
        return 1024;
    return (uint32_t)(uint16_t)r.ax * (uint16_t)r.cx;
}

bool is_removable_drive(const char *path)
{
    uint8_t drive = drive_of(path);
    if (drive == 0) {
        Registers r;
        r.ax = 0x1900;
        dos_call(r);
        drive = (uint8_t)((uint8_t)r.ax + 1);
    }
    if (!dos_at_least(3, 0))
        return drive == 1 || drive == 2;
    Registers r;
    r.ax = 0x4408;
    r.bx = drive;
    dos_call(r);
    return !r.carry && (uint16_t)r.ax == 0;
}

void upcase_string(char *text)
{
    if (case_map_state == CaseMap::unknown)
        look_up_case_map();
    for (; *text != '\0'; ++text) {
        uint8_t c = (uint8_t)*text;
        if (c < 0x80)
            *text = upcase_ascii(*text);
        else if (case_map_state == CaseMap::present)
            *text = (char)call_case_map(case_map_routine, c);
    }
}

bool reopen_standard_output(const char *device)
{
    if (standard_output != nullptr)
        stream_flush(standard_output);
    int16_t handle = open_handle(device, access_write);
    if (handle == no_handle)
        return false;
    bool ok = handle_redirect(1, handle);
    handle_close(handle);
    update_output_mode();
    return ok;
}

Stream *open_member_output(const char *path, const char *mode)
{
    // DOS opens a device by its name in any folder and with any extension: such a
    // name is refused like a file that cannot be opened.
    Stream *stream = open_stream(path, mode);
    if (stream != nullptr && is_device_stream(stream)) {
        close_stream(stream);
        stream = nullptr;
    }
    return stream;
}

bool finish_member_file(Stream *output, const char *path, uint32_t stamp, bool give_attributes, uint16_t attributes)
{
    bool written = output == nullptr || stream_close(output);
    set_file_time(path, stamp);  // fails quietly for a folder
    if (give_attributes)
        set_attributes(path, attributes);
    return written;
}

void trust_target_folder(const char *) {}
