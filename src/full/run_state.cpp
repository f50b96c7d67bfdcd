// run_state.cpp -- the full self-extractor's run-wide state and the banner.
#include "full/run_state.h"

#include "archive/current_header.h"
#include "archive/header_record.h"
#include "dos/format.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "run/memory.h"

namespace full {

Run run{};  // every member given a value: the image holds it, no start-up code sets it

void set_exit_code(uint16_t code)
{
    if (run.exit_code == 0)
        run.exit_code = code;
}

void exit_run(uint16_t code)
{
    run.exit_code = code;
    exit_process(code);
}

void show_banner()
{
    if (run.banner_shown)
        return;
    // The program name may be a long path: printed straight, never through message_buffer.
    print("KOVSFXV %s - KOV Archive Self-Extractor. %s -? for help.\n"
          "Copyright (c) 1991-1997 KOV Software. All rights reserved. %s\n",
          program_version, text_name_part(archive_path != nullptr ? archive_path : ""), build_date);
    print_char('\n');
    run.banner_shown = true;
}

uint32_t read_clock()
{
    TimeOfDay now = time_of_day();
    // Hundredths of a second since midnight: 1:00:00.50 gives 360050. The cast keeps 23 * 3600
    // from overflowing a 16-bit int.
    return ((uint32_t)now.hours * 3600u + now.minutes * 60u + now.seconds) * 100u + now.hundredths;
}

void allocate_run_buffers()
{
    header_buffer = static_cast<uint8_t *>(alloc_near(header_buffer_size));
    archive_path = static_cast<char *>(alloc_near(archive_path_size));
    archive_path[0] = '\0';
    run.message_buffer = static_cast<char *>(alloc_near(message_buffer_size));
    run.current_target = static_cast<char *>(alloc_near(current_target_size));
    run.current_target[0] = '\0';
}

}  // namespace full
