// header_reader.h -- the full self-extractor's reading of header records: its
// search bounds, its recover mode and its messages.
#pragma once
#include <stdint.h>

#include "archive/current_header.h"
#include "archive/header_record.h"
#include "dos/stream.h"

namespace full {

extern uint32_t search_limit;  // end of the header search in this file; 0 = not yet measured

constexpr uint32_t initial_search_span = 100000;

// The position of the first good record at or after the current one, or -1. The
// search ends 2 bytes before the end of the file; the initial search (not
// unlimited) also ends 100000 bytes past bound_origin (0 for an absolute bound).
int32_t search_archive_header(Stream *stream, uint32_t bound_origin, bool unlimited);
// True when a record was read and decoded (the stream is then at the member's
// data), false at the end-of-archive marker. A bad record ends the run.
bool read_header(bool main, Stream *stream, const char *archive_name);

// Reads that end the run at the end of the file.
uint8_t read_byte(Stream *stream);
uint16_t read_u16(Stream *stream);

}  // namespace full
