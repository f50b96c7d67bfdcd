// compact_harness.h -- what the compact program's tests share: a fresh run, text
// typed at the keyboard, printed text, and scratch files.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "compact/compact_options.h"
#include "compact/compact_run.h"
#include "dos/stream.h"
#include "archive_writer.h"

namespace compact_test {

// The switches and the run as a new process starts them (the member file buffer kept).
void fresh_run();

// Standard input reads this text while the object lives.
class TypedInput {
public:
    explicit TypedInput(const std::string &text);
    ~TypedInput();

private:
    std::string path_;
    Stream *saved_;
};

// What the statement prints on standard output.
template <class Statement>
std::string printed(Statement statement)
{
    stream_flush(standard_output);
    testing::internal::CaptureStdout();
    statement();
    stream_flush(standard_output);
    return testing::internal::GetCapturedStdout();
}

// A file named for this process and test, in a folder of its own.
std::string scratch_path(const std::string &name);
void write_file(const std::string &path, const kov::Bytes &bytes);

}  // namespace compact_test
