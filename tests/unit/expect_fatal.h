// expect_fatal.h -- death tests for the paths that end the run through fatal_error.
#pragma once
#include <unistd.h>

#include <gtest/gtest.h>

#include "dos/stream.h"

// Fatal messages go to standard output; a death test matches standard error.
inline void output_to_stderr()
{
    stream_flush(standard_output);
    dup2(2, 1);
}

// The statement ends the process with code, printing a message that matches pattern.
#define EXPECT_FATAL(statement, code, pattern) \
    EXPECT_EXIT(                               \
        {                                      \
            output_to_stderr();                \
            statement;                         \
        },                                     \
        testing::ExitedWithCode(code), pattern)
