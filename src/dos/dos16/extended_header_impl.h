// extended_header_impl.h (DOS) -- the DOS programs pass every extended header by
// unread, as the format has them do.
#pragma once
#include <stdint.h>

#include "archive/extended_records.h"
#include "dos/stream.h"

inline void begin_extended_headers() {}
inline ExtendedHeaderRead take_extended_header(Stream *, uint16_t) { return ExtendedHeaderRead::passed; }
