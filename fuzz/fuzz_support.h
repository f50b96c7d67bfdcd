// fuzz_support.h -- what the fuzz targets share: the core's run-wide state set up
// once, and each input handed to the core as a file.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>

#include "dos/stream.h"

namespace fuzz {

// Where a fatal error of the core returns to (longjmp); a fatal error while it is
// null is a fault of the target and aborts.
extern std::jmp_buf *fatal_return;

// Sets up the core once (runtime, CRC-32 table, reader buffers); standard output
// goes to /dev/null.
void start_core();
// Writes the bytes to this process's scratch file and opens it for reading.
Stream *open_input(const uint8_t *data, size_t size);
// The scratch file's path (open_input writes it).
const char *input_path();

// The options of a fresh run: defaults, an empty name store.
void start_options();
// Gives back what the options of an input took (the stored names) and closes every
// stream it left open, so that the heaps and stream slots last for every input.
void end_options();

}  // namespace fuzz
