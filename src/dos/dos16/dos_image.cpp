// dos_image.cpp -- DOS programs have no image format of their own beyond MZ.
#include "dos/image.h"

bool native_image_end(Stream *, uint32_t &, bool &) { return false; }
