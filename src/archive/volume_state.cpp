// volume_state.cpp -- the volumes' numbering and names, and the state kept across them.
#include "archive/volume_state.h"

#include "archive/current_header.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/text.h"
#include "extract/extract_member.h"
#include "full/run_state.h"

namespace full {

VolumeSet volumes;

uint16_t volume_number_of(const char *path)
{
    uint16_t length = (uint16_t)strlen(path);
    const char *last_two = length >= 2 ? path + length - 2 : path;
    uint16_t number = 0;
    for (uint8_t i = 0; i < 2 && last_two[i] >= '0' && last_two[i] <= '9'; ++i)
        number = (uint16_t)(number * 10u + (uint16_t)(last_two[i] - '0'));
    // A path ending in 07 gives 8; one ending in rj has no digits there and gives 1.
    return (uint16_t)(number + 1u);
}

void apply_volume_name()
{
    if (volumes.number == 0)
        return;
    if (volumes.number > 99)
        volumes.number = 0;
    uint16_t length = (uint16_t)strlen(archive_path);
    if (length < 2)
        return;
    archive_path[length - 2] = (char)('0' + volumes.number / 10u);
    archive_path[length - 1] = (char)('0' + volumes.number % 10u);
}

bool carry_waiting()
{
    return volumes.carry.carry_stream != nullptr || volumes.carry.carry_failed || volumes.carry.carry_tested;
}

void close_carried_member()
{
    volumes.carry.carry_failed = false;
    volumes.carry.carry_tested = false;
    if (volumes.carry.carry_stream == nullptr)
        return;
    char path[current_target_size];
    far_string_copy_out(path, volumes.carry.carry_path, sizeof path);
    far_put8(volumes.carry.carry_path, 0, 0);
    finish_member_file(volumes.carry.carry_stream, path, volumes.carry.carry_stamp, false, 0);
    volumes.carry.carry_stream = nullptr;
}

void discard_carried_member()
{
    if (volumes.carry.carry_stream == nullptr)
        return;
    char path[current_target_size];
    far_string_copy_out(path, volumes.carry.carry_path, sizeof path);
    close_stream(volumes.carry.carry_stream);
    volumes.carry.carry_stream = nullptr;
    discard_partial_output(path);
}

bool abandon_carried_member()
{
    bool abandoned = volumes.carry.carry_stream != nullptr || volumes.carry.carry_tested;
    if (abandoned) {
        char path[current_target_size];
        far_string_copy_out(path, volumes.carry.carry_path, sizeof path);
        print("%?s is incomplete: its next part is missing\n", path);
        set_exit_code(exit_crc_error);
        ++run.error_count;
    }
    close_carried_member();
    return abandoned;
}

}  // namespace full
