// archive_search.h -- finding the archive behind a program's image: the program's
// own file, the end of its image, and the first good header record.
#pragma once
#include <stdint.h>

#include "dos/stream.h"

// Fills archive_path with the program's own executable; "KOVSFX.EXE" in the current
// folder when the system cannot tell.
void find_own_executable();

// Where a program's load image ends in its file.
struct ImageEnd {
    uint32_t end;           // the first byte after the image
    uint32_t bound_origin;  // what the search bound counts from: 0 for an MZ image (the
                            // bound is an absolute offset), the image end for an ELF host stub
};
// Reads the image's size from its MZ (or ELF) header and positions the stream at its
// end; false when the file ends inside the header.
bool locate_image_end(Stream *stream, ImageEnd &image);

// find_archive_header's answers besides a position.
constexpr int32_t search_not_found = -1;
constexpr int32_t search_short_read = -2;  // a candidate's record runs past the end of the file

// The position of the first record at or after the current position, and before end,
// whose check value is right; the stream is then positioned at it. A candidate whose
// size field is above 2600 or whose check value is wrong is passed over.
int32_t find_archive_header(Stream *stream, uint32_t end);
