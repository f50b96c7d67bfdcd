// file_services_common.cpp -- the file services that are the same on every backend,
// built on the backend's own operations.
#include "dos/file_services.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "run/program.h"

// Holds the switches and the error number that the path operations share, and derives checks, file
// details and stamping from get_attributes, find_file, open_stream and the handle calls. Failures
// come back as false, except in open_stream_or_fail, which ends the run.
bool lfn_mode = false;
uint16_t no_share_mode = 0;
uint16_t overwrite_readonly = 0;
uint16_t dos_error_number = 0;

namespace {
constexpr uint16_t device_bit = 0x80;         // IOCTL 4400h: a character device
constexpr uint16_t permission_denied = 5;     // DOS error number
}  // namespace

Stream *open_stream_or_fail(const char *path, const char *mode)
{
    // Attributes are cleared before the open, since a read-only file would refuse writing. The
    // result is ignored: a missing file simply goes on to open_stream.
    if (overwrite_readonly && (stream_mode_flags(mode) & stream_writable))
        set_attributes(path, 0);
    Stream *stream = open_stream(path, mode);
    if (stream == nullptr)
        fatal_error(Fatal::cannot_open, "Can't open %s", path);
    return stream;
}

void close_stream(Stream *stream)
{
    if (stream != nullptr)
        stream_close(stream);
}

bool file_access(const char *path, uint16_t mode)
{
    int32_t attributes = get_attributes(path);
    if (attributes < 0)
        return false;
    // Mode 0 passes for whatever exists. No system call fails here, so the error number has to be
    // set by hand.
    if ((mode & 2) && (attributes & attribute_read_only)) {
        dos_error_number = permission_denied;
        return false;
    }
    return true;
}

bool get_file_info(const char *path, FileInfo &info)
{
    FoundFile found;
    // 0x17 is read-only, hidden, system and directory together (1 + 2 + 4 + 16), without the
    // volume label bit.
    if (!find_file(path, 0x17, found))
        return false;
    info.size = found.size;
    info.stamp = found.stamp;
    info.kind = (found.attributes & attribute_directory) ? 3 : 0;
    info.attributes = found.attributes;
    info.archived = (found.attributes & attribute_archive) ? 1 : 0;
    return true;
}

bool set_file_time(const char *path, uint32_t stamp)
{
    // "rb" as a fall-back, so that a read-only file can be stamped too.
    Stream *stream = open_stream(path, "rb+");
    if (stream == nullptr)
        stream = open_stream(path, "rb");
    if (stream == nullptr)
        return false;
    // The flush precedes the stamp because a later write would renew the file's time; a device
    // stops the chain first.
    bool stamped = !is_device_stream(stream) && stream_flush(stream) && handle_set_stamp(stream->handle, stamp);
    close_stream(stream);
    return stamped;
}

bool is_device_stream(Stream *stream)
{
    return stream != nullptr && (handle_device_info(stream->handle) & device_bit) != 0;
}

void upcase_name(char *name)
{
    if (!lfn_mode)
        upcase_string(name);
}
