// lz_decoder.h -- the decoder of methods 1, 2 and 3.
#pragma once

// Decodes the current compressed member into write_member_data. Returns normally
// after success and after a bad table ("Bad file data, ").
void decode_lz_member();
