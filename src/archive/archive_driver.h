// archive_driver.h -- processing one archive file: the program's own, or a volume.
#pragma once
#include <stdint.h>

namespace full {

// Per-volume state, reset by every process_archive.
extern int32_t archive_start;      // position of the main header
extern uint32_t files_processed;   // members extracted, tested or listed here
extern uint32_t member_index;      // file headers read here
extern int32_t sum_original;       // of the members listed here
extern int32_t sum_compressed;
extern uint32_t disk_needed;       // listed sizes rounded up to clusters (-d)

// Run-wide.
extern uint32_t cluster_size;      // allocation unit of the target drive (-d)
extern uint16_t archive_buffer_size;
extern char envelope_signature[80];  // the text of a valid envelope (envelope_valid: crypt/envelope.h)

void process_archive();

}  // namespace full
