// volume_state.cpp -- the volumes' numbering and names, and the state kept across them.
#include "archive/volume_state.h"

#include "archive/current_header.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/text.h"
#include "extract/extract_member.h"
#include "full/run_state.h"

namespace full {

uint16_t volume_number;
bool volume_continuing;
bool removable_volume;
uint32_t total_processed;
int32_t total_original;
int32_t total_compressed;
VolumeCarry volume_carry;

uint16_t volume_number_of(const char *path)
{
    uint16_t length = (uint16_t)strlen(path);
    const char *last_two = length >= 2 ? path + length - 2 : path;
    uint16_t number = 0;
    for (uint8_t i = 0; i < 2 && last_two[i] >= '0' && last_two[i] <= '9'; ++i)
        number = (uint16_t)(number * 10u + (uint16_t)(last_two[i] - '0'));
    return (uint16_t)(number + 1u);
}

void apply_volume_name()
{
    if (volume_number == 0)
        return;
    if (volume_number > 99)
        volume_number = 0;
    uint16_t length = (uint16_t)strlen(archive_path);
    if (length < 2)
        return;
    archive_path[length - 2] = (char)('0' + volume_number / 10u);
    archive_path[length - 1] = (char)('0' + volume_number % 10u);
}

bool carry_waiting() { return volume_carry.carry_stream != nullptr || volume_carry.carry_failed; }

void close_carried_member()
{
    volume_carry.carry_failed = false;
    if (volume_carry.carry_stream == nullptr)
        return;
    char path[current_target_size];
    far_string_copy_out(path, volume_carry.carry_path, sizeof path);
    far_put8(volume_carry.carry_path, 0, 0);
    finish_member_file(volume_carry.carry_stream, path, volume_carry.carry_stamp, false, 0);
    volume_carry.carry_stream = nullptr;
}

void discard_carried_member()
{
    if (volume_carry.carry_stream == nullptr)
        return;
    char path[current_target_size];
    far_string_copy_out(path, volume_carry.carry_path, sizeof path);
    close_stream(volume_carry.carry_stream);
    volume_carry.carry_stream = nullptr;
    discard_partial_output(path);
}

bool abandon_carried_member()
{
    bool abandoned = volume_carry.carry_stream != nullptr;
    if (abandoned) {
        char path[current_target_size];
        far_string_copy_out(path, volume_carry.carry_path, sizeof path);
        print("%?s is incomplete: its next part is missing\n", path);
        set_exit_code(exit_crc_error);
        ++error_count;
    }
    close_carried_member();
    return abandoned;
}

}  // namespace full
