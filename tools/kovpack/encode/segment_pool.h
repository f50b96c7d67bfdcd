// segment_pool.h -- segments compressed on worker threads, each from its own copy
// of itself and its history, so that the reader can go on and memory holds only the
// segments handed in and not yet collected.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "compressor.h"

namespace kov {

class SegmentPool {
public:
    struct Job {
        std::vector<uint8_t> window;  // history, then the segment
        size_t history = 0;
        CompressOptions options;
        lz::BitString bits;
        bool done = false;
    };

    // threads 0: one per processor; 1: every job runs in wait, on the caller's thread.
    explicit SegmentPool(unsigned threads);
    ~SegmentPool();
    SegmentPool(const SegmentPool &) = delete;
    SegmentPool &operator=(const SegmentPool &) = delete;

    // Threads that compress (1 when the caller's thread does).
    unsigned threads() const { return workers_.empty() ? 1u : unsigned(workers_.size()); }

    // first: ahead of the jobs waiting (one the caller waits for now).
    std::shared_ptr<Job> submit(std::vector<uint8_t> window, size_t history, const CompressOptions &options,
                                bool first = false);
    // Until job is done; its bits are then in job.bits.
    void wait(Job &job);
    // Drops a job that has not started (its bits are not wanted).
    void cancel(const std::shared_ptr<Job> &job);

private:
    void work();
    static void run(Job &job);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable job_ready_;
    std::condition_variable job_done_;
    std::deque<std::shared_ptr<Job>> waiting_;
    bool stopping_ = false;
};

}  // namespace kov
