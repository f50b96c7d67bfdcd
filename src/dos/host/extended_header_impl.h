// extended_header_impl.h (host) -- the Linux programs keep the records of the
// extended headers they read (archive/extended_records.h).
#pragma once
#include <stdint.h>

#include "archive/extended_records.h"
#include "dos/stream.h"

// A new header record: its records start empty.
void begin_extended_headers();
// One extended header of size data bytes at the stream's position: read with its
// check value when it may be ours, its records added to current_records.
ExtendedHeaderRead take_extended_header(Stream *stream, uint16_t size);

// The command stored in the first main header read (0 words: none).
extern ExtendedRecords stored_command;
