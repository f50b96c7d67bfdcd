// file_services.h -- every path operation of the program, in one layer.
//
// Each operation has a long-file-name form and a classic form on DOS; lfn_mode picks
// one. The host backend implements the same contract over POSIX (see the mapping
// table at the top of host/host_file_services.cpp). Nothing here prints, except
// open_stream_or_fail, which ends the run.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

// Attribute bits of a directory entry.
enum FileAttribute : uint16_t {
    attribute_read_only = 0x01,
    attribute_hidden = 0x02,
    attribute_system = 0x04,
    attribute_volume_label = 0x08,
    attribute_directory = 0x10,
    attribute_archive = 0x20,
    attribute_settable = 0x27  // what set_attributes may write
};

struct FileInfo {
    uint32_t size;        // file length in bytes
    uint32_t stamp;       // DOS date-time of the last write (date word high)
    uint16_t kind;        // 3 for a directory, else 0
    uint16_t attributes;  // the attribute byte as found
    uint16_t archived;    // 1 when the archive attribute is set
};

struct FoundFile {
    uint16_t attributes;
    uint32_t stamp;
    uint32_t size;
};

// Long file names are in use (decided once by probe_long_names; -j turns it off).
extern bool lfn_mode;
// Switches this layer obeys: -s (open without sharing bits) and -m (clear the
// read-only attribute before a file is written or deleted).
extern uint16_t no_share_mode;
extern uint16_t overwrite_readonly;
// DOS error number of the last failed long-name call (0 after a successful one).
extern uint16_t dos_error_number;

void probe_long_names();

Stream *open_stream(const char *path, const char *mode);
// As open_stream, but a failure ends the run with "Can't open %s".
Stream *open_stream_or_fail(const char *path, const char *mode);
void close_stream(Stream *stream);

// A member's output file, by a name that comes from the archive (or a new name for
// it): never a device and, on the host, never through a link nor into a file that
// has other names ("wb"/"w" replace what stands there; "rb+"/"r+" update the file
// of a continued member in place). None when it cannot be a file of its own.
Stream *open_member_output(const char *path, const char *mode);
// Closes a member's output (none for a folder member) and gives the file the
// member's stamp and, with give_attributes, its attributes; false when the last
// write failed. The host sets both on the open handle.
bool finish_member_file(Stream *output, const char *path, uint32_t stamp, bool give_attributes, uint16_t attributes);
// The folder the user named for the output: links in it are followed, below it
// never (the host; DOS has no links).
void trust_target_folder(const char *folder);

// The operations below say true when they did what they are named for (or found
// what they looked for); get_attributes gives the attribute word, or -1.
bool file_access(const char *path, uint16_t mode);  // mode 0: exists, 2: writable
bool file_exists(const char *path);
bool file_in_use(const char *path);  // cannot be opened exclusively
bool find_file(const char *path, uint16_t attribute_mask, FoundFile &found);
bool get_file_info(const char *path, FileInfo &info);
int32_t get_attributes(const char *path);
bool set_attributes(const char *path, uint16_t attributes);
bool make_dir(const char *path);
bool delete_file(const char *path);
bool set_file_time(const char *path, uint32_t stamp);
bool set_volume_label(const char *label, char drive_letter, uint32_t stamp);
uint32_t disk_free_bytes(const char *path);
uint32_t cluster_bytes(const char *path);
bool is_removable_drive(const char *path);
bool is_device_stream(Stream *stream);
// Upper-cases a path or pattern in short-name mode (upcase_string); long names keep
// their case.
void upcase_name(char *name);

// Points standard output at a device ("NUL", "CON"); false when that fails.
bool reopen_standard_output(const char *device);
