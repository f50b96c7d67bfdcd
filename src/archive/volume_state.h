// volume_state.h -- what the run keeps across volumes: their numbering and names,
// the totals, and the member carried into the next volume.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"
#include "dos/stream.h"

namespace full {


// The hand-over of a member that continues in the next volume.
struct VolumeCarry {
    Stream *carry_stream;    // the still-open output, or none
    FarPtr carry_path;       // 512 bytes: its target path
    uint32_t carry_name_crc; // CRC-32 register of its name part (not complemented)
    uint32_t carry_stamp;    // its DOS date-time
    // The member's last part failed its check and its file is gone: its further
    // parts are skipped (carry_name_crc still names it).
    bool carry_failed;
    // Testing: the member's last part passed and says that more follows, which the
    // next volume must bring (carry_path holds its name).
    bool carry_tested;
};
// The run's volumes: their numbering, the totals over all of them, and the member
// carried from one to the next.
struct VolumeSet {
    uint16_t number;       // 0 before the first open; then the number of the open file + 1
    bool continuing;       // a continuation volume is being processed
    bool removable;        // the program's own file lies on a removable drive
    uint32_t total_processed;  // members processed in all volumes
    int32_t total_original;
    int32_t total_compressed;
    VolumeCarry carry;
};
extern VolumeSet volumes;

// True while a member of an earlier volume waits for its next part.
bool carry_waiting();
// Closes the carried member's file and gives it its stamp; what was written stays.
void close_carried_member();
// The run ends early while a member waits for its next part: its file is half
// written, and goes like any partial member's.
void discard_carried_member();
// The carried member gets no further part (the set ended, or the next volume does
// not continue it): closed and stamped as it is, and reported as incomplete, an
// error with the CRC error's exit code. A failed member is only forgotten. True
// when a member was abandoned.
bool abandon_carried_member();

// The volume number named by the last two characters of a path: their leading
// digits, plus 1.
uint16_t volume_number_of(const char *path);
// Gives archive_path the name of volume volume_number (nothing for the first file).
void apply_volume_name();

}  // namespace full
