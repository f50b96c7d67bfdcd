// archive_driver.h -- processing one archive file: the program's own, or a volume.
#pragma once
#include <stdint.h>

namespace full {

// One archive file's pass: what process_archive counts there.
struct ArchivePass {
    int32_t archive_start;     // position of the main header; -1 when there is none
    uint32_t files_processed;  // members extracted, tested or listed here
    uint32_t member_index;     // file headers read here
    int32_t sum_original;      // of the members listed here
    int32_t sum_compressed;
    uint32_t disk_needed;      // listed sizes rounded up to clusters (-d)
};

// Processes the file at archive_path (the program's own, or a volume), starting
// the pass afresh.
void process_archive(ArchivePass &pass);

}  // namespace full
