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

// How a job codes its segment: checkpoints kept for shorter runs from its start, or
// coded as a shorter run of a coding made before.
struct SegmentCoding {
    bool keep_checkpoints = false;
    std::shared_ptr<const ResumableBits> shorter_run_of;
};

class SegmentPool {
public:
    struct Job {
        std::vector<uint8_t> window;  // history, then the segment
        size_t history = 0;
        CompressOptions options;
        SegmentCoding coding;
        lz::BitString bits;
        std::vector<lz::OptimalCheckpoint> checkpoints;  // when keep_checkpoints, with
        std::vector<lz::BlockEnd> block_ends;            // the ends of the blocks
        bool done = false;
    };

    // threads 0: one per processor; 1: every job runs in wait, on the caller's thread.
    explicit SegmentPool(unsigned threads);
    ~SegmentPool();
    SegmentPool(const SegmentPool &) = delete;
    SegmentPool &operator=(const SegmentPool &) = delete;

    // Threads that compress (1 when the caller's thread does).
    unsigned threads() const { return workers_.empty() ? 1u : unsigned(workers_.size()); }

    // urgent: ahead of the other jobs waiting (one the caller will wait for soon);
    // the urgent ones are taken in the order they were handed in, as the others are.
    std::shared_ptr<Job> submit(std::vector<uint8_t> window, size_t history, const CompressOptions &options,
                                bool urgent = false, SegmentCoding coding = {});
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
    std::deque<std::shared_ptr<Job>> urgent_;
    std::deque<std::shared_ptr<Job>> waiting_;
    bool stopping_ = false;
};

}  // namespace kov
