// archive_format.cpp -- the host system names table.
#include "archive/archive_format.h"

// Host numbers index this table, so the order is fixed. The null entry ends the count, here 11;
// numbers from there on give empty text.
const char *const host_os_names[] = {
    "MS-DOS", "PRIMOS", "UNIX", "AMIGA", "MAC-OS", "OS/2", "APPLE GS", "ATARI ST", "NEXT", "VAX VMS", "WIN95", nullptr,
};

uint8_t host_os_count()
{
    uint8_t count = 0;
    while (host_os_names[count] != nullptr)
        ++count;
    return count;
}

const char *host_os_name(uint8_t host_os) { return host_os < host_os_count() ? host_os_names[host_os] : ""; }
