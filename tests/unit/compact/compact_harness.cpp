// compact_harness.cpp -- the start-up the compact program's tests stand on, and
// their shared helpers.
#include "compact_harness.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "archive/current_header.h"
#include "archive/header_record.h"
#include "decode/crc32.h"
#include "dos/file_services.h"
#include "dos/host/host_backend.h"
#include "run/memory.h"

namespace compact_test {

using compact::run;

// The member file buffer is allocated once by CompactEnvironment, and assigning a new CompactRun
// would lose the pointer to it. It is therefore carried across and emptied, which means the
// environment must be set up before the first call.
void fresh_run()
{
    char *target = run.current_target;
    run = compact::CompactRun{};
    run.current_target = target;
    run.current_target[0] = '\0';
    compact::compact_options = compact::CompactOptions{};
}

// saved_ takes the old stream before the body replaces it. Objects that overlap must end in
// reverse order, or the wrong stream is put back.
TypedInput::TypedInput(const std::string &text) : path_(scratch_path("typed.txt")), saved_(standard_input)
{
    write_file(path_, kov::to_bytes(text));
    standard_input = open_stream(path_.c_str(), "rb");
}

TypedInput::~TypedInput()
{
    close_stream(standard_input);
    standard_input = saved_;
    std::remove(path_.c_str());
}

// The process id keeps test programs running in parallel apart. The folder is created here, the
// file is left to the caller.
std::string scratch_path(const std::string &name)
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(test != nullptr ? test->name() : "run") + "_" + std::to_string(getpid());
    std::filesystem::path path = std::filesystem::temp_directory_path() / "kov_compact" / folder;
    std::filesystem::create_directories(path);
    return (path / name).string();
}

// The temporary stream closes at the end of the statement, so the data is on file before a caller
// opens it. An existing file is replaced.
void write_file(const std::string &path, const kov::Bytes &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

namespace {

// The buffers compact_main allocates before anything else runs.
class CompactEnvironment : public testing::Environment {
public:
    // googletest runs this before the first test's SetUp, which is what lets fresh_run write into
    // current_target.
    void SetUp() override
    {
        host_start_runtime();
        build_crc32_table();
        header_buffer = static_cast<uint8_t *>(alloc_near(header_buffer_size));
        archive_path = static_cast<char *>(alloc_near(archive_path_size));
        archive_path[0] = '\0';
        run.current_target = static_cast<char *>(alloc_near(compact::compact_path_size));
        run.current_target[0] = '\0';
        comment_buffer = alloc_far(comment_size);
        far_put8(comment_buffer, 0, 0);
    }
};

// Registration happens while globals are initialized, before the tests run. googletest owns the
// object from then on, so it must not be deleted here.
testing::Environment *const environment = testing::AddGlobalTestEnvironment(new CompactEnvironment);

}  // namespace

}  // namespace compact_test
