// image.h -- program images in the platform's own executable format.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

// True when the file is an image in the host's own executable format (ELF on
// Linux), with end set to the first byte after the image; complete is false when
// the file ends inside the image's headers. DOS programs are MZ images, which the
// caller reads itself: the DOS backend always answers false.
bool native_image_end(Stream *stream, uint32_t &end, bool &complete);
