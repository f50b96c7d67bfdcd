// member_verdict.h -- whether a member decoded from member_input is right: its
// CRC-32 matches and every byte of its data was consumed (bytes the stream leaves
// over mean it is not the data the header describes). KOVSFXV and kovpack take
// their verdict from here.
#pragma once
#include <stdint.h>

#include "decode/crc32.h"
#include "decode/member_input.h"

inline bool member_data_verified(uint32_t file_crc) { return ~crc_register == file_crc && member_input.left == 0; }
