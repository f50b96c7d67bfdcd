// extended_headers.h -- what the header reader does with the extended headers after
// a record: the DOS programs pass them by unread; the Linux ones read ours, keep
// their records (archive/extended_records.h) and hand the member's mode and the
// installer's command down to the platform.
#pragma once
#include <stdint.h>

#include "archive/extended_records.h"
#include "dos/stream.h"
#include "dos/text.h"  // the target constants

// Linux: a new header record, whose records start empty.
void begin_linux_records();
// Linux: one extended header of size data bytes at the stream's position, read
// with its check value when it may be ours, its records added to current_records;
// only a main header may give the command.
ExtendedHeaderRead take_linux_extended_header(Stream *stream, uint16_t size, bool main_header);

// The command stored in the first main header read (0 words: none); Linux only.
extern ExtendedRecords stored_command;

inline void begin_extended_headers()
{
    if constexpr (reads_extended_records)
        begin_linux_records();
}

inline ExtendedHeaderRead take_extended_header(Stream *stream, uint16_t size, bool main_header)
{
    if constexpr (reads_extended_records)
        return take_linux_extended_header(stream, size, main_header);
    else
        return ExtendedHeaderRead::passed;
}

// The current member's link target, or nullptr (always on DOS).
inline const char *member_link_target()
{
    return reads_extended_records && current_records.is_link ? current_records.link_target : nullptr;
}
