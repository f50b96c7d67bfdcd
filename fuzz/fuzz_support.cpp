// fuzz_support.cpp -- the core's start-up for the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/header_reader.h"
#include "decode/crc32.h"
#include "dos/file_services.h"
#include "dos/heap.h"
#include "dos/host/host_backend.h"
#include "full/run_state.h"
#include "run/program.h"
#include "run/memory.h"
#include "full/options.h"

// The full self-extractor's modules under test.
using namespace full;

namespace fuzz {

// Lets one process run the core over input after input. start_core does the lasting set-up once;
// start_options and end_options bracket each input that uses options, and open_input passes the
// bytes through a single scratch file. A target points fatal_return at its own setjmp buffer
// before running the core, and fatal_error jumps there.
std::jmp_buf *fatal_return = nullptr;

namespace {
std::string scratch;
}

void start_core()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    int null_device = open("/dev/null", O_WRONLY);
    dup2(null_device, 1);
    close(null_device);
    host_start_runtime();
    build_crc32_table();
    allocate_run_buffers();
    comment_buffer = alloc_far(comment_size);
    far_put8(comment_buffer, 0, 0);
    options.no_progress = 1;
    const char *folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // The process number keeps fuzzers running side by side from overwriting each other's input.
    scratch = std::string(folder) + "/kov_fuzz_" + std::to_string(getpid()) + ".bin";
    std::atexit([] { unlink(scratch.c_str()); });  // the scratch file goes with the process
}

const char *input_path() { return scratch.c_str(); }

void start_options()
{
    set_defaults();
    setup_name_store();
    // Follows set_defaults, so that the defaults cannot turn progress output back on.
    options.no_progress = 1;
}

void end_options()
{
    // The stored texts go first, because their pointers are found only through the slots block
    // released below.
    for (uint16_t i = 0; i < name_store.count; ++i) {
        FarPtr text;
        far_copy_out(&text, far_offset(name_store.slots, (uint32_t)i * sizeof(FarPtr)), sizeof(FarPtr));
        far_release(text);
    }
    if (!far_is_null(name_store.slots))
        far_release(name_store.slots);
    if (!far_is_null(name_store.active))
        far_release(name_store.active);
    setup_name_store();
    stream_close_others();
}

Stream *open_input(const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(scratch.c_str(), "wb");
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return open_stream(scratch.c_str(), "rb");
}

}  // namespace fuzz

// The seam of the fuzz targets: a fatal error ends the input, not the process.
void fatal_error(Fatal, const char *, ...)
{
    if (fuzz::fatal_return == nullptr)
        std::abort();
    // The jump runs no destructors, which is why targets clean up after the setjmp block rather
    // than inside it.
    std::longjmp(*fuzz::fatal_return, 1);
}

void program_main(int, char **) {}
