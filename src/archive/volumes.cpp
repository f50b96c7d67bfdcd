// volumes.cpp -- processing the first volume and each continuation volume in turn.
#include "archive/volumes.h"

#include "archive/archive_driver.h"
#include "archive/current_header.h"
#include "archive/volume_state.h"
#include "console/query.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/text.h"
#include "full/options.h"
#include "full/run_state.h"
#include "run/memory.h"

namespace full {

namespace {

constexpr uint16_t carry_path_size = 512;

// Asks before the next volume; false when the user declined.
bool next_volume_wanted()
{
    bool ask = volumes.removable ? !options.yes_next_volume : !(options.assume_yes || options.yes_next_volume);
    if (!ask)
        return true;
    if (volumes.removable)
        format_text(run.message_buffer, message_buffer_size,
                    "Insert diskette with next volume (%d).  Enter \"%c\" when ready: ", volumes.number + 1, 'Y');
    else
        format_text(run.message_buffer, message_buffer_size, "OK to process next volume (%d)? ", volumes.number + 1);
    return query_user(false, run.message_buffer);
}

}  // namespace

void process_volumes()
{
    volumes.carry.carry_stream = nullptr;
    volumes.carry.carry_failed = false;
    volumes.carry.carry_tested = false;
    header.continues_next_volume = 0;
    volumes.continuing = false;
    volumes.removable = false;
    main_header.more_volumes = 0;
    volumes.total_processed = 0;
    volumes.total_original = 0;
    volumes.total_compressed = 0;
    volumes.number = 0;
    header.extended_file_position = 0;
    comment_buffer = alloc_far(comment_size);
    volumes.carry.carry_path = alloc_far(carry_path_size);
    far_put8(comment_buffer, 0, 0);
    far_put8(volumes.carry.carry_path, 0, 0);

    ArchivePass pass;
    process_archive(pass);
    volumes.removable = is_removable_drive(archive_path);
    volumes.continuing = true;
    bool declined = false;
    while (main_header.more_volumes) {
        print_char('\a');
        if (!next_volume_wanted()) {
            set_exit_code(exit_stopped);
            ++run.error_count;
            declined = true;
            break;
        }
        process_archive(pass);
        // A volume that holds no archive has lost the carried member's next part;
        // the parts after it are skipped, not written at a position the file lacks.
        if (pass.archive_start == -1 && abandon_carried_member())
            volumes.carry.carry_failed = true;
    }
    if (volumes.number > 1)
        print_char('\a');
    // A declined volume keeps the member's first part with its stamp, so that a later
    // run can append the rest; a set that ended without its next part is an error.
    if (declined)
        close_carried_member();
    else
        abandon_carried_member();
    far_release(volumes.carry.carry_path);
    far_release(comment_buffer);
    volumes.carry.carry_path = far_null();
    comment_buffer = far_null();
}

}  // namespace full
