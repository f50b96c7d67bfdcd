// fuzz_command_line.cpp -- libFuzzer target: an archive comment's built-in command
// line, any bytes, through the switch parser and the completion of the options.
//
// The comment is archive input: nothing it holds may crash the parser. Its list
// files are taken as plain patterns here, so that no input opens a path.
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "archive/builtin_command_line.h"
#include "archive/current_header.h"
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
    // The comment as the header reader leaves it: at most 2047 characters and a zero.
    size_t length = size < comment_size - 1u ? size : comment_size - 1u;
    far_copy_in(comment_buffer, data, (uint16_t)length);
    far_put8(comment_buffer, (uint32_t)length, 0);
    fuzz::start_options();
    fuzz::fatal_return = &run_ended;
    if (setjmp(run_ended) == 0) {
        uint16_t rest = apply_builtin_command_line(comment_buffer, process_argument);
        if (rest > length + 1u)
            __builtin_trap();  // the displayable rest must lie inside the comment
        options.list_files_enabled = 0;
        finish_options();
    }
    fuzz::fatal_return = nullptr;
    fuzz::end_options();
    return 0;
}
