// parallel_packer.h -- members compressed on worker threads, handed back in the
// order they were given. Large members are split into the compressor's segments, so
// one big file keeps every thread busy too; the bytes do not depend on the number
// of threads.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive_writer.h"
#include "compressor.h"

namespace kov {

class ParallelPacker {
public:
    using Deliver = std::function<void(MemberSpec &&)>;

    // Content bytes of the members taken but not yet delivered; past this, add waits
    // (a member larger than this alone is still taken).
    static constexpr size_t default_bytes_in_flight = size_t(64) << 20;

    // threads 0: one per processor. deliver runs on the caller's thread, in order.
    ParallelPacker(unsigned threads, Deliver deliver, size_t bytes_in_flight = default_bytes_in_flight);
    ~ParallelPacker();
    ParallelPacker(const ParallelPacker &) = delete;
    ParallelPacker &operator=(const ParallelPacker &) = delete;

    // A member whose data is its content, to be compressed with method (0: as it is).
    void add(MemberSpec member, uint8_t method, bool keep_trailing_zeros);
    // Waits for every member and delivers the rest.
    void finish();

    // Content bytes taken and not yet delivered.
    size_t held_bytes();

    static unsigned default_threads();

private:
    struct Pending {
        MemberSpec member;
        size_t content_size;
        uint8_t method;
        CompressOptions options;
        std::vector<lz::BitString> segments;
        size_t segments_left;
        bool done;
    };
    struct Task {
        Pending *pending;
        size_t segment;
    };

    void work();
    void run(const Task &task);
    void deliver_ready(bool wait_for_front);

    Deliver deliver_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable task_ready_;
    std::condition_variable member_done_;
    std::deque<std::unique_ptr<Pending>> members_;  // in archive order
    std::deque<Task> tasks_;
    size_t bytes_in_flight_;
    size_t held_bytes_ = 0;
    bool stopping_ = false;
};

}  // namespace kov
