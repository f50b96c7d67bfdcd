// host_stamps.cpp -- DOS date-times through struct tm.
#include "dos/host/host_stamps.h"

uint32_t dos_stamp_of(time_t when, bool utc)
{
    struct tm parts;
    if (utc)
        gmtime_r(&when, &parts);
    else
        localtime_r(&when, &parts);
    int year = parts.tm_year + 1900;
    if (year < 1980)
        return (1u << 21) | (1u << 16);
    if (year > 2107)
        return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    uint32_t date = ((uint32_t)(year - 1980) << 9) | ((uint32_t)(parts.tm_mon + 1) << 5) | (uint32_t)parts.tm_mday;
    uint32_t time = ((uint32_t)parts.tm_hour << 11) | ((uint32_t)parts.tm_min << 5) | (uint32_t)(parts.tm_sec / 2);
    return (date << 16) | time;
}

time_t time_of_dos_stamp(uint32_t stamp)
{
    struct tm local{};
    local.tm_year = (int)(stamp >> 25) + 80;
    local.tm_mon = (int)((stamp >> 21) & 0x0F) - 1;
    local.tm_mday = (int)((stamp >> 16) & 0x1F);
    local.tm_hour = (int)((stamp >> 11) & 0x1F);
    local.tm_min = (int)((stamp >> 5) & 0x3F);
    local.tm_sec = (int)(stamp & 0x1F) * 2;
    local.tm_isdst = -1;
    return mktime(&local);
}
