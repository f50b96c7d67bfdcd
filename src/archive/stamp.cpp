// stamp.cpp -- format_stamp.
#include "archive/stamp.h"

#include "dos/format.h"

// Unpacks the stamp by shifts and masks: the year counts from 1980, and seconds are stored halved,
// so a stored 29 is written as 58.
void format_stamp(uint32_t stamp, char *text)
{
    unsigned year = (unsigned)(stamp >> 25) + 1980u;
    unsigned month = (unsigned)(stamp >> 21) & 0x0Fu;
    unsigned day = (unsigned)(stamp >> 16) & 0x1Fu;
    unsigned hour = (unsigned)(stamp >> 11) & 0x1Fu;
    unsigned minute = (unsigned)(stamp >> 5) & 0x3Fu;
    unsigned second = ((unsigned)stamp & 0x1Fu) * 2u;
    format_text(text, stamp_text_size, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute, second);
}
