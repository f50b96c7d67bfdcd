// lz_decoder.cpp -- placeholder until the methods 1-3 decoder exists: nothing is
// decoded, so the member fails its CRC check.
#include "lz_decoder.h"

void decode_lz_member() {}
