// header_reader.h -- finding the archive behind the program's image and reading its
// header records into the current header state.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"
#include "dos/stream.h"
#include "archive/archive_format.h"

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

extern FileHeader header;
extern MainHeader main_header;

extern char *archive_path;           // 512 bytes: the program's own file, then each volume
extern uint8_t *header_buffer;       // 2600 bytes: the basic header last read
extern char name_buffer[name_size];  // the current header's name
extern FarPtr comment_buffer;        // 2048 bytes of far memory: the current comment
extern uint32_t search_limit;        // end of the header search; 0 = not yet measured
extern Stream *archive_file;

constexpr uint16_t archive_path_size = 512;
constexpr uint32_t initial_search_span = 100000;

// Fills archive_path with the program's own executable.
void find_own_executable();
// Positions the stream at the end of the program's load image.
void locate_image_end(Stream *stream);
// The position of the first good record at or after the current one, or -1. The
// initial search (unlimited 0) ends at file offset 100000, or, right after
// locate_image_end found an ELF host stub, 100000 bytes past that image's end.
int32_t find_archive_header(Stream *stream, bool unlimited);
// 0 at the end-of-archive marker, 1 when a record was read (the stream is then at the
// member's data). A bad record ends the run.
int read_header(bool main, Stream *stream, const char *archive_name);

uint8_t read_byte(Stream *stream);
uint16_t read_u16(Stream *stream);
uint32_t read_u32(Stream *stream);
// Reads up to count bytes, folds those read into crc_register, returns how many.
uint16_t read_with_crc(void *buffer, uint16_t count, Stream *stream);

// Lets a pending Ctrl-Break act (DOS keyboard status).
void poll_break();
