// display_log.cpp -- a display program for the tests: appends its arguments, joined
// by blanks, as one line to DISPLAY.LOG in the current folder. Built on our own
// runtime for both targets (DISPLOG.EXE on DOS, display_log on the host), so that a
// scenario can put it beside the self-extractor and read the log afterwards.
#include "dos/file_services.h"
#include "dos/stream.h"
#include "dos/text.h"
#include "run/program.h"

void fatal_error(Fatal, const char *, ...) { terminate_process(2); }

void program_main(int argc, char **argv)
{
    Stream *log = open_stream("DISPLAY.LOG", "ab");
    if (log == nullptr)
        terminate_process(1);
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            stream_write(log, " ", 1);
        stream_write(log, argv[i], (uint16_t)strlen(argv[i]));
    }
    stream_write(log, "\n", 1);
    close_stream(log);
}
