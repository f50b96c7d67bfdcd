// core_environment.cpp -- the run-wide state the core expects before any test uses it:
// the host runtime (standard streams, heaps), the CRC-32 table and the reader's buffers.
#include <gtest/gtest.h>

#include "../../src/archive/crc32.h"
#include "../../src/archive/header_reader.h"
#include "../../src/dos/heap.h"
#include "../../src/dos/host/host_backend.h"
#include "../../src/full/driver.h"

namespace {

class CoreEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        host_start_runtime();
        build_crc32_table();
        header_buffer = static_cast<uint8_t *>(alloc_near(max_basic_header_size));
        archive_path = static_cast<char *>(alloc_near(archive_path_size));
        archive_path[0] = '\0';
        message_buffer = static_cast<char *>(alloc_near(message_buffer_size));
        current_target = static_cast<char *>(alloc_near(current_target_size));
        current_target[0] = '\0';
        comment_buffer = alloc_far(comment_size);
        far_put8(comment_buffer, 0, 0);
    }
};

testing::Environment *const environment = testing::AddGlobalTestEnvironment(new CoreEnvironment);

}  // namespace
