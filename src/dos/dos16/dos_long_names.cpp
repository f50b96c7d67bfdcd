// dos_long_names.cpp -- the Windows 95 long-file-name forms (INT 21h, 71xxh) of the
// path operations, and the start-up probe that turns them on.
#include "dos/dos16/dos_call.h"
#include "dos/file_services.h"
#include "dos/text.h"

// Sends path operations to DOS's 71xxh functions through lfn_call, which turns the carry into a
// bool and leaves the error code, or 0, in dos_error_number. probe_long_names asks about drive C
// and, on a yes, use_long_name_forms publishes the table through long_name_forms, which starts out
// null. The probe needs reported_dos_version to be filled in first.
const LongNameForms *long_name_forms;

namespace {

// The long-name find record (714Eh): attributes, last-write stamp, size.
constexpr uint16_t find_record_size = 318;
constexpr uint16_t record_attributes = 0x00, record_write_time = 0x14, record_size_low = 0x20;

uint32_t read32(const uint8_t *p) { return p[0] | (p[1] << 8) | ((uint32_t)(p[2] | (p[3] << 8)) << 16); }

bool create_long_name(const char *path)
{
    Registers r;
    r.bx = 2;     // read/write
    r.cx = 0;     // no attributes
    r.dx = 0x12;  // create if absent, truncate if present
    r.si = (uintptr_t)path;
    if (!lfn_call(0x716C, r))
        return false;
    handle_close((int16_t)r.ax);
    return true;
}

bool find_long_name(const char *path, uint16_t attribute_mask, FoundFile &found)
{
    uint8_t record[find_record_size];
    Registers r;
    r.cx = attribute_mask;
    r.dx = (uintptr_t)path;
    r.di = (uintptr_t)record;
    r.si = 1;  // stamps in DOS format
    if (!lfn_call(0x714E, r))
        return false;
    Registers close;
    close.bx = r.ax;
    lfn_call(0x71A1, close);
    found.attributes = record[record_attributes] & 0x7F;
    found.stamp = read32(record + record_write_time);
    found.size = read32(record + record_size_low);
    return true;
}

const LongNameForms forms = {lfn_call, short_name_of, create_long_name, find_long_name};

}  // namespace

bool lfn_call(uint16_t function, Registers &r)
{
    r.ax = function;
    // A DOS without the 71xxh functions can return with the carry untouched; set beforehand, it
    // makes such a call count as failed.
    r.carry = 1;
    dos_call(r);
    dos_error_number = r.carry ? (uint16_t)r.ax : 0;
    return !r.carry;
}

uint16_t short_name_of(const char *path, char *out, uint16_t size)
{
    // Function 7160h is not told how much room out has, so a small buffer is refused before DOS
    // can write to it.
    if (size < 80)
        return 0;
    Registers r;
    r.cx = 0x0001;
    r.si = (uintptr_t)path;
    r.di = (uintptr_t)out;
    if (!lfn_call(0x7160, r))
        return 0;
    return (uint16_t)strlen(out);
}

void use_long_name_forms()
{
    long_name_forms = &forms;
    lfn_mode = true;
}

void probe_long_names()
{
    lfn_mode = false;
    if (reported_dos_version.major < 7)
        return;
    static const char root[] = "C:\\";
    char file_system[40];
    Registers r;
    r.dx = (uintptr_t)root;
    r.di = (uintptr_t)file_system;
    r.cx = sizeof file_system;
    // Bit 14 of BX says the volume supports the long-name functions.
    if (lfn_call(0x71A0, r) && (r.bx & 0x4000) != 0)
        use_long_name_forms();
}
