// core_environment.cpp -- the run-wide state the core expects before any test uses it:
// the host runtime (standard streams, heaps), the CRC-32 table and the reader's buffers.
#include <gtest/gtest.h>

#include "archive/header_reader.h"
#include "decode/crc32.h"
#include "dos/heap.h"
#include "dos/host/host_backend.h"
#include "full/run_state.h"
#include "run/memory.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

class CoreEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        host_start_runtime();
        build_crc32_table();
        allocate_run_buffers();
        comment_buffer = alloc_far(comment_size);
        far_put8(comment_buffer, 0, 0);
    }
};

testing::Environment *const environment = testing::AddGlobalTestEnvironment(new CoreEnvironment);

}  // namespace
