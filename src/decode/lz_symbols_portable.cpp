// lz_symbols_portable.cpp -- the symbol loop of builds without a faster one (DOS).
#include "decode/lz_decoder.h"

bool decode_lz_symbols() { return decode_lz_portable(); }
