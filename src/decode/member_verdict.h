// member_verdict.h -- whether a member decoded from member_input is right: its
// CRC-32 matches, every byte of its data was consumed (bytes the stream leaves
// over mean it is not the data the header describes), and it decoded to exactly
// the size its header declares (a member that gives fewer bytes, or more, is
// damaged even when the bytes it gave have the stored CRC-32). KOVSFXV and kovpack
// take their verdict from here.
#pragma once
#include <stdint.h>

#include "decode/crc32.h"
#include "decode/member_input.h"

// undelivered: the declared original size less the bytes the program's sink took,
// modulo 2^32 (a hostile size may be anything).
inline bool member_data_verified(uint32_t file_crc, uint32_t undelivered)
{
    return ~crc_register == file_crc && member_input.left == 0 && undelivered == 0;
}
