// volume_state.cpp -- the volumes' numbering and names, and the state kept across them.
#include "archive/volume_state.h"

#include "archive/current_header.h"
#include "dos/text.h"

uint16_t volume_number;
bool volume_continuing;
bool removable_volume;
uint16_t total_processed;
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
