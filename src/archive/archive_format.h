// archive_format.h -- the archive's on-disk vocabulary: record layout constants,
// flag bits, host systems, file types and methods.
#pragma once
#include <stdint.h>

constexpr uint16_t header_id = 0xEA60;  // bytes 0x60 0xEA
constexpr uint8_t header_id_low = 0x60;
constexpr uint8_t header_id_high = 0xEA;
constexpr uint16_t max_basic_header_size = 2600;
constexpr uint16_t fixed_header_size = 30;          // fixed fields of a basic header
constexpr uint16_t fixed_header_size_extended = 34;  // with the extended file position
constexpr uint16_t name_size = 512;                 // names are cut to 511 characters
constexpr uint16_t comment_size = 2048;             // comments are cut to 2047 characters

enum HeaderFlag : uint8_t {
    flag_garbled = 0x01,            // file header: the data is encrypted
    flag_volume = 0x04,             // main: the archive continues; file: the member does
    flag_extended_position = 0x08,  // file header: started in an earlier volume
    flag_slash_separator = 0x10,    // the name separates its path with '/'
    flag_backup = 0x20,             // shown by the verbose listing only
    flag_secured = 0x40,            // main header: a security envelope is present
    flag_alternate_names = 0x80     // main header: comments hold the long names
};

enum FileType : uint8_t {
    type_binary = 0,
    type_text = 1,
    type_comment_header = 2,
    type_directory = 3,
    type_volume_label = 4
};

enum HostOs : uint8_t { host_ms_dos = 0, host_unix = 2, host_win95 = 10 };

constexpr uint8_t method_stored = 0;
constexpr uint8_t highest_method = 3;
constexpr uint8_t highest_extract_version = 5;

// Display names of the host systems, ending with a null entry.
extern const char *const host_os_names[];
// Entries of host_os_names before the null one.
uint8_t host_os_count();
// The display name of a host number; the empty text beyond the table.
const char *host_os_name(uint8_t host_os);

// Hosts whose names already follow DOS conventions (MS-DOS and WIN95).
inline bool dos_like_host(uint8_t host_os) { return host_os == host_ms_dos || host_os == host_win95; }
