// lz_symbols_portable.cpp -- the symbol loops of builds without a wide one (DOS).
#include "decode/lz_decoder.h"

bool decode_lz_symbols() { return decode_lz_portable(); }
bool decode_lz_symbols_fast() { return decode_lz_quick(); }
