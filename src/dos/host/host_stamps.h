// host_stamps.h -- DOS date-times and the host's file times, both ways: the one
// conversion the Linux self-extractors and kovpack share.
#pragma once
#include <stdint.h>
#include <time.h>

// when as a DOS date-time, in local time or, with utc set, in UTC. DOS holds 1980
// to 2107: a time before gives 1980-01-01 00:00:00, one after 2107-12-31 23:59:58.
uint32_t dos_stamp_of(time_t when, bool utc = false);

// A DOS date-time read as local time. No field is range-checked: mktime carries
// one that is out of range into the next.
time_t time_of_dos_stamp(uint32_t stamp);
