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


namespace {

constexpr uint16_t carry_path_size = 512;

// Asks before the next volume; false when the user declined.
bool next_volume_wanted()
{
    bool ask = removable_volume ? !options.yes_next_volume : !(options.assume_yes || options.yes_next_volume);
    if (!ask)
        return true;
    if (removable_volume)
        format_text(message_buffer, message_buffer_size,
                    "Insert diskette with next volume (%d).  Enter \"%c\" when ready: ", volume_number + 1, 'Y');
    else
        format_text(message_buffer, message_buffer_size, "OK to process next volume (%d)? ", volume_number + 1);
    return query_user(false, message_buffer) != 0;
}

}  // namespace

void process_volumes()
{
    volume_carry.carry_stream = nullptr;
    header.continues_next_volume = 0;
    volume_continuing = false;
    removable_volume = false;
    main_header.more_volumes = 0;
    total_processed = 0;
    total_original = 0;
    total_compressed = 0;
    volume_number = 0;
    header.extended_file_position = 0;
    comment_buffer = alloc_far(comment_size);
    volume_carry.carry_path = alloc_far(carry_path_size);
    far_put8(comment_buffer, 0, 0);
    far_put8(volume_carry.carry_path, 0, 0);

    process_archive();
    removable_volume = is_removable_drive(archive_path);
    volume_continuing = true;
    while (main_header.more_volumes) {
        print_char('\a');
        if (!next_volume_wanted()) {
            set_exit_code(exit_stopped);
            ++error_count;
            break;
        }
        process_archive();
    }
    if (volume_number > 1)
        print_char('\a');
    if (volume_carry.carry_stream != nullptr) {
        // The member's continuation never came: keep what was written, with its stamp.
        close_stream(volume_carry.carry_stream);
        volume_carry.carry_stream = nullptr;
        char path[carry_path_size];
        far_string_copy_out(path, volume_carry.carry_path, sizeof path);
        set_file_time(path, volume_carry.carry_stamp);
    }
    far_release(volume_carry.carry_path);
    far_release(comment_buffer);
    volume_carry.carry_path = far_null();
    comment_buffer = far_null();
}
