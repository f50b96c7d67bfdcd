// current_header.h -- the header state every reader fills and every member routine
// reads: the record read last, decoded, and the values of the last main header.
#pragma once
#include <stdint.h>

#include "archive/archive_format.h"
#include "dos/far_memory.h"
#include "dos/stream.h"

// The current header, replaced by every record read. After a main header the same
// fields hold the main header's values.
struct FileHeader {
    uint8_t first_header_size;
    uint8_t archiver_version;
    uint8_t min_version_to_extract;
    uint8_t host_os;
    uint8_t flags;
    uint8_t method;
    uint8_t file_type;
    uint8_t password_modifier;
    uint32_t stamp;             // DOS date-time (main header: created)
    int32_t compressed_size;    // data bytes still unread; the readers count it down
    int32_t original_size;
    uint32_t file_crc;          // main header: envelope position
    uint16_t entry_name_position;
    uint16_t file_attributes;
    uint16_t host_data;         // main header: bits 0-3 encryption version
    uint32_t extended_file_position;
    uint16_t garbled;                // flag 0x01
    uint16_t has_extended_position;  // flag 0x08
    uint16_t continues_next_volume;  // flag 0x04 of a file header
};

// Values of the last main header that outlive the member headers.
struct MainHeader {
    uint16_t more_volumes;         // flag 0x04
    uint16_t secured;              // flag 0x40 (cleared per archive by the driver)
    uint32_t envelope_position;    // the file_crc slot when secured
    uint16_t alternate_names;      // flag 0x80 (cleared per archive by the driver)
    uint16_t encryption_version;   // bits 0-3 of host_data
    uint32_t modified_stamp;       // the compressed_size slot
};

constexpr uint16_t archive_path_size = 512;

extern FileHeader header;
extern MainHeader main_header;
extern char *archive_path;           // 512 bytes: the program's own file, then each volume
extern char name_buffer[name_size];  // the current header's name
extern FarPtr comment_buffer;        // 2048 bytes of far memory: the current comment
extern Stream *archive_file;         // the archive being read
