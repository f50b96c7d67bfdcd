// pause.cpp -- a pause in which the user can read the message just printed.
#include "dos/pause.h"

#include "dos/platform.h"
#include "dos/stream.h"

void pause_seconds(uint16_t count)
{
    if (standard_output != nullptr)
        stream_flush(standard_output);
    sleep_seconds(count);
}
