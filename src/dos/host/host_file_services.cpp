// host_file_services.cpp -- the file-system services on Linux.
//
// DOS paths become host paths here and nowhere else:
//
//   DOS                              host
//   ------------------------------   ----------------------------------------------
//   '\' and '/' separators           '/'
//   NUL, CON, PRN, AUX (any case,    /dev/null, /dev/tty (the original standard
//   any extension, in any folder)    output when there is no terminal), /dev/lp0,
//                                    /dev/ttyS0 -- in names the user typed only
//                                    (open_stream: the archive, list files, the
//                                    module, -w); a member's name is always a file
//   read-only attribute (0x01)       owner write bit clear; setting it clears all
//                                    write bits, clearing it sets the owner's. The
//                                    write bits are checked here, so a read-only file
//                                    refuses writes and deletion even for root
//   hidden, system, archive          not kept; regular files read as archived
//   DOS date-time stamp              modification time, in local time
//   disk_free_bytes                  free bytes of the file system holding the path
//                                    (its nearest existing folder), at most 0x7FFFFFFF
//   cluster_bytes                    the file system's block size
//   removable drives                 none
//   volume labels                    cannot be set
//   long file names                  always on: names keep their case
//
// What already stands in the target folder is not trusted. Below the folder the
// user named (trust_target_folder) no symbolic link is followed, neither on the
// way to a file nor as the file itself: each folder on the way is opened with
// O_NOFOLLOW, and a link at a name reads as a plain file, which a member replaces.
// A member's file is created anew (the old name removed first), so that another
// name of the old file keeps its data; only regular files and links are replaced,
// anything else (a FIFO, a socket, a device, a folder) cannot be opened. Stamps and
// attributes of a member go on its open handle.
//
// Devices are never stamped, given attributes or deleted.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include "dos/file_services.h"
#include "dos/host/host_backend.h"
#include "dos/host/host_stamps.h"
#include "dos/text.h"
#include "dos/unix_entries.h"

namespace {

struct DeviceName {
    const char *dos_name;
    const char *host_path;
};

const DeviceName devices[] = {
    {"NUL", "/dev/null"},
    {"CON", "/dev/tty"},
    {"PRN", "/dev/lp0"},
    {"AUX", "/dev/ttyS0"},
};

// The device a DOS name stands for, or nullptr. DOS knows a device by the name
// part alone, whatever folder or extension surrounds it.
const DeviceName *device_of(const char *dos_path)
{
    const char *name = dos_path;
    for (const char *p = dos_path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    for (const DeviceName &device : devices) {
        uint8_t i = 0;
        while (i < 3 && upcase_ascii(name[i]) == device.dos_name[i])
            ++i;
        if (i == 3 && (name[3] == '\0' || name[3] == '.'))
            return &device;
    }
    return nullptr;
}

// A name the user typed: the DOS devices are the host's devices.
void map_path(const char *dos_path, char *host_path)
{
    const DeviceName *device = device_of(dos_path);
    if (device != nullptr) {
        text_copy(host_path, device->host_path, host_path_size);
        return;
    }
    map_separators(dos_path, host_path);
}

// The folder the user named as the target (host form, no final '/'): the one part
// of a path whose links are followed.
char trusted_folder[host_path_size];
size_t trusted_length;

// Where the last component of a path lives: an open folder and the name in it.
// The folders on the way were opened without following links, unless the whole
// path lies inside the trusted folder (follow is then set).
struct Place {
    int folder = -1;
    const char *leaf = nullptr;
    bool follow = false;
    char path[host_path_size];

    ~Place()
    {
        if (folder >= 0)
            close(folder);
    }
    int stat_flags() const { return follow ? 0 : AT_SYMLINK_NOFOLLOW; }
    int open_flags() const { return follow ? 0 : O_NOFOLLOW; }
};

constexpr int folder_open_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool in_trusted_folder(const char *path)
{
    return trusted_length > 0 && strncmp(path, trusted_folder, trusted_length) == 0 &&
           (path[trusted_length] == '/' || path[trusted_length] == '\0');
}

bool find_place(const char *dos_path, Place &place)
{
    map_separators(dos_path, place.path);
    char *component = place.path;
    if (in_trusted_folder(place.path)) {
        char *rest = place.path + trusted_length;
        while (*rest == '/')
            ++rest;
        if (*rest == '\0') {
            // The trusted folder itself (or a folder on the way to it).
            place.folder = open(".", folder_open_flags);
            place.leaf = place.path;
            place.follow = true;
            return place.folder >= 0;
        }
        place.path[trusted_length] = '\0';
        place.folder = open(place.path[0] != '\0' ? place.path : "/", folder_open_flags);
        place.path[trusted_length] = '/';
        component = rest;
    } else if (place.path[0] == '/') {
        place.folder = open("/", folder_open_flags);
    } else {
        place.folder = open(".", folder_open_flags);
    }
    if (place.folder < 0)
        return false;
    for (;;) {
        while (*component == '/')
            ++component;
        char *slash = strchr(component, '/');
        if (slash == nullptr)
            break;
        char *after = slash;
        while (*after == '/')
            ++after;
        *slash = '\0';
        if (*after == '\0')
            break;  // final separators: the component before them is the name
        int next = openat(place.folder, component, folder_open_flags | O_NOFOLLOW);
        *slash = '/';
        if (next < 0)
            return false;  // missing, not a folder, or a link
        close(place.folder);
        place.folder = next;
        component = after;
    }
    place.leaf = *component != '\0' ? component : ".";
    return true;
}

// What stands at a place, links not followed below the trusted folder.
bool stat_place(const Place &place, struct stat &info)
{
    return fstatat(place.folder, place.leaf, &info, place.stat_flags()) == 0;
}

bool is_read_only(const struct stat &info) { return (info.st_mode & S_IWUSR) == 0; }

uint16_t attributes_of(const struct stat &info)
{
    uint16_t attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= attribute_directory;
    else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
        attributes |= attribute_archive;  // a link reads as the file it will be replaced by
    if ((S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) && is_read_only(info))
        attributes |= attribute_read_only;
    return attributes;
}

// statvfs of the nearest existing folder of a path.
bool file_system_of(const char *dos_path, struct statvfs &info)
{
    char path[host_path_size];
    map_path(dos_path, path);
    for (;;) {
        const char *probe = path[0] != '\0' ? path : ".";
        if (statvfs(probe, &info) == 0)
            return true;
        char *slash = strrchr(path, '/');
        if (slash == nullptr) {
            path[0] = '\0';
            continue;  // try the current folder once
        }
        if (slash == path) {
            path[1] = '\0';
            return statvfs(path, &info) == 0;
        }
        *slash = '\0';
        if (path[0] == '\0')
            return statvfs(".", &info) == 0;
    }
}

}  // namespace

void map_separators(const char *dos_path, char *host_path)
{
    size_t i = 0;
    for (; dos_path[i] != '\0' && i + 1 < host_path_size; ++i)
        host_path[i] = dos_path[i] == '\\' ? '/' : dos_path[i];
    host_path[i] = '\0';
}

void probe_long_names() { lfn_mode = true; }

Stream *open_stream(const char *path, const char *mode)
{
    uint8_t flags = stream_mode_flags(mode);
    if (flags == 0)
        return nullptr;
    char host_path[host_path_size];
    map_path(path, host_path);
    int access = (flags & stream_readable) && (flags & stream_writable) ? O_RDWR
                 : (flags & stream_writable)                             ? O_WRONLY
                                                                          : O_RDONLY;
    // What is only read (the program's own file, volumes, list files, the module)
    // must be a regular file: a FIFO or a device at its name could block the open or
    // every read for ever, so it is opened without waiting and refused.
    bool read_only_open = access == O_RDONLY;
    int open_flags = access | O_CLOEXEC | (read_only_open ? O_NONBLOCK | O_NOCTTY : 0);
    if (mode[0] == 'w')
        open_flags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a')
        open_flags |= O_CREAT | O_APPEND;
    struct stat info;
    if ((flags & stream_writable) && stat(host_path, &info) == 0 && S_ISREG(info.st_mode) && is_read_only(info)) {
        errno = EACCES;
        return nullptr;  // DOS refuses to write a read-only file, whoever asks
    }
    int fd = open(host_path, open_flags, 0666);
    if (fd < 0)
        return nullptr;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (read_only_open && !S_ISREG(info.st_mode))) {
        close(fd);
        return nullptr;
    }
    if (read_only_open)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Stream *stream = stream_attach((int16_t)fd, flags);
    if (stream == nullptr)
        close(fd);
    return stream;
}

bool file_exists(const char *path) { return file_access(path, 0); }

bool file_in_use(const char *path)
{
    if (no_share_mode)
        return false;
    Place place;
    struct stat info;
    if (!find_place(path, place) || !stat_place(place, info) || !S_ISREG(info.st_mode))
        return true;
    int fd = openat(place.folder, place.leaf, O_RDONLY | O_NONBLOCK | O_CLOEXEC | place.open_flags());
    if (fd < 0)
        return true;
    close(fd);
    return false;
}

bool find_file(const char *path, uint16_t attribute_mask, FoundFile &found)
{
    Place place;
    struct stat info;
    if (!find_place(path, place) || !stat_place(place, info))
        return false;
    uint16_t attributes = attributes_of(info);
    if ((attributes & attribute_directory) && (attribute_mask & attribute_directory) == 0)
        return false;
    found.attributes = attributes;
    found.stamp = dos_stamp_of(info.st_mtime);
    found.size = S_ISREG(info.st_mode) ? (uint32_t)info.st_size : 0;
    return true;
}

int32_t get_attributes(const char *path)
{
    Place place;
    struct stat info;
    if (!find_place(path, place) || !stat_place(place, info))
        return -1;
    return attributes_of(info);
}

namespace {

mode_t permissions_with(const struct stat &info, uint16_t attributes)
{
    mode_t permissions = info.st_mode & 07777;
    if (attributes & attribute_read_only)
        permissions &= (mode_t) ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        permissions |= S_IWUSR;
    return permissions;
}

}  // namespace

bool set_attributes(const char *path, uint16_t attributes)
{
    attributes &= attribute_settable;
    Place place;
    struct stat info;
    // Only a file or a folder, and never what a link points at.
    if (!find_place(path, place) || !stat_place(place, info) || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return false;
    int fd = openat(place.folder, place.leaf, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | place.open_flags());
    if (fd < 0)
        return false;
    bool result = fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) &&
                  fchmod(fd, permissions_with(info, attributes)) == 0;
    close(fd);
    return result;
}

bool make_dir(const char *path)
{
    Place place;
    if (!find_place(path, place))
        return false;
    return mkdirat(place.folder, place.leaf, 0777) == 0;
}

bool delete_file(const char *path)
{
    if (file_in_use(path))
        return false;
    if (overwrite_readonly)
        set_attributes(path, 0);
    Place place;
    struct stat info;
    // Only a regular file goes: never a device, a folder or what a link points at.
    if (!find_place(path, place) || fstatat(place.folder, place.leaf, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || is_read_only(info))
        return false;
    return unlinkat(place.folder, place.leaf, 0) == 0;
}

void trust_target_folder(const char *folder)
{
    map_separators(folder, trusted_folder);
    trusted_length = strlen(trusted_folder);
    while (trusted_length > 1 && trusted_folder[trusted_length - 1] == '/')
        trusted_folder[--trusted_length] = '\0';
}

Stream *open_member_output(const char *path, const char *mode)
{
    uint8_t flags = stream_mode_flags(mode);
    if (flags == 0)
        return nullptr;
    Place place;
    if (!find_place(path, place))
        return nullptr;
    struct stat info;
    bool exists = fstatat(place.folder, place.leaf, &info, AT_SYMLINK_NOFOLLOW) == 0;
    int access = (flags & stream_readable) ? O_RDWR : O_WRONLY;
    int fd;
    if (mode[0] == 'r') {
        // The rest of a member continued from an earlier volume, written into the
        // file in place: only a regular file that has no other name.
        if (!exists || !S_ISREG(info.st_mode) || info.st_nlink != 1 || is_read_only(info))
            return nullptr;
        fd = openat(place.folder, place.leaf, access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } else {
        if (exists) {
            if (!(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
                return nullptr;  // a FIFO, socket, device or folder is never written
            if (S_ISREG(info.st_mode) && is_read_only(info))
                return nullptr;  // DOS refuses to write a read-only file, whoever asks
            if (unlinkat(place.folder, place.leaf, 0) != 0)
                return nullptr;
        }
        fd = openat(place.folder, place.leaf, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return nullptr;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        close(fd);
        return nullptr;
    }
    int status = fcntl(fd, F_GETFL);
    if (status >= 0)
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    Stream *stream = stream_attach((int16_t)fd, flags);
    if (stream == nullptr)
        close(fd);
    return stream;
}

namespace {

// The stored Unix mode of the member being read.
bool member_has_mode;
uint16_t member_mode;

}  // namespace

void set_member_mode(bool has_mode, uint16_t mode)
{
    member_has_mode = has_mode;
    member_mode = mode;
}

bool finish_member_file(Stream *output, const char *path, uint32_t stamp, bool give_attributes, uint16_t attributes)
{
    struct stat info;
    // A stored Unix mode replaces the attributes (less the umask, as tar gives it).
    bool has_mode = member_has_mode;
    if (output == nullptr) {
        // A folder member: its attributes, on the folder itself; a mode at the end,
        // which may forbid writing into it.
        if (has_mode)
            defer_folder_mode(path, member_mode);
        else if (give_attributes)
            set_attributes(path, attributes);
        return true;
    }
    bool written = stream_flush(output);
    int16_t handle = output->handle;
    if (written && fstat(handle, &info) == 0 && S_ISREG(info.st_mode)) {
        handle_set_stamp(handle, stamp);
        if (has_mode)
            fchmod(handle, member_mode & ~host_umask());
        else if (give_attributes)
            fchmod(handle, permissions_with(info, (uint16_t)(attributes & attribute_settable)));
    }
    return stream_close(output) && written;
}

bool make_link(const char *path, const char *target)
{
    Place place;
    struct stat info;
    if (!find_place(path, place))
        return false;
    if (fstatat(place.folder, place.leaf, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) || (S_ISREG(info.st_mode) && is_read_only(info)))
            return false;  // a folder (or a device, a FIFO, a read-only file) stays
        if (unlinkat(place.folder, place.leaf, 0) != 0)
            return false;
    }
    return symlinkat(target, place.folder, place.leaf) == 0;
}

bool set_folder_mode(const char *path, uint16_t mode)
{
    Place place;
    if (!find_place(path, place))
        return false;
    int fd = openat(place.folder, place.leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool result = fchmod(fd, mode & ~host_umask()) == 0;
    close(fd);
    return result;
}

bool handle_set_stamp(int16_t handle, uint32_t stamp)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_of_dos_stamp(stamp);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return futimens(handle, times) == 0;
}

bool set_volume_label(const char *, char, uint32_t) { return false; }

uint32_t disk_free_bytes(const char *path)
{
    struct statvfs info;
    if (!file_system_of(path, info))
        return 0x7FFFFFFFu;
    unsigned long long free = (unsigned long long)info.f_bavail * info.f_frsize;
    return free > 0x7FFFFFFFull ? 0x7FFFFFFFu : (uint32_t)free;
}

uint32_t cluster_bytes(const char *path)
{
    struct statvfs info;
    if (!file_system_of(path, info) || info.f_bsize == 0)
        return 1024;
    return (uint32_t)info.f_bsize;
}

bool is_removable_drive(const char *) { return false; }

void upcase_string(char *text)
{
    for (; *text != '\0'; ++text)
        *text = upcase_ascii(*text);
}

bool reopen_standard_output(const char *device)
{
    if (standard_output != nullptr)
        stream_flush(standard_output);
    char host_path[host_path_size];
    map_path(device, host_path);
    int fd = open(host_path, O_WRONLY | O_CLOEXEC);
    bool console = device_of(device) == &devices[1];
    if (fd < 0 && console && host_original_stdout >= 0)
        fd = dup(host_original_stdout);
    if (fd < 0)
        return false;
    bool ok = dup2(fd, 1) >= 0;
    close(fd);
    host_update_output_mode();
    return ok;
}
