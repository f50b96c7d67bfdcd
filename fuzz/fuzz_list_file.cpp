// fuzz_list_file.cpp -- libFuzzer target: a list file (!NAME) of any bytes, read and
// stored as name patterns when the options are completed.
#include <csetjmp>
#include <cstdint>
#include <string>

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
    close_stream(fuzz::open_input(data, size));
    fuzz::start_options();
    static std::string argument;
    argument = std::string("!") + fuzz::input_path();
    fuzz::fatal_return = &run_ended;
    if (setjmp(run_ended) == 0) {
        process_argument(argument.data());
        finish_options();
        // What was stored reads back within the pattern size.
        char pattern[pattern_size];
        for (uint16_t i = 0; i < name_store.count; ++i)
            load_pattern(i, pattern);
    }
    fuzz::fatal_return = nullptr;
    fuzz::end_options();
    return 0;
}
