// fuzz_header.cpp -- libFuzzer target: the archive search and the header reader on
// any file, in every recovery mode.
//
// A bad record ends the run through fatal_error, which comes back here.
#include <csetjmp>
#include <cstdint>

#include "archive/header_reader.h"
#include "dos/file_services.h"
#include "full/options.h"
#include "fuzz_support.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {
std::jmp_buf run_ended;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start_core();
    if (size < 1)
        return 0;
    options.recover_mode = data[0] % 3;
    lfn_mode = (data[0] & 4) != 0;
    main_header = MainHeader{};
    archive_file = fuzz::open_input(data + 1, size - 1);
    search_limit = 0;
    fuzz::fatal_return = &run_ended;
    if (setjmp(run_ended) == 0) {
        if (search_archive_header(archive_file, 0, (data[0] & 8) != 0) >= 0 && read_header(true, archive_file, "FUZZ")) {
            for (int records = 0; records < 64 && read_header(false, archive_file, "FUZZ"); ++records)
                if (header.compressed_size > 0)
                    stream_seek(archive_file, header.compressed_size, seek_from_current);
        }
    }
    fuzz::fatal_return = nullptr;
    close_stream(archive_file);
    archive_file = nullptr;
    return 0;
}
