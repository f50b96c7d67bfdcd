// segment_pool.cpp -- two queues of jobs, the urgent one first, each taken in the
// order its jobs were handed in.
#include "segment_pool.h"

#include <algorithm>

namespace kov {

// Compresses jobs on worker threads, or, with a thread count of one, starts none and leaves each
// job to the wait call that asks for it. submit queues a job, work takes it and runs it outside
// the lock, and wait sleeps until done is set. mutex_ guards both queues, stopping_ and, where
// there are workers, done. A count of zero takes the hardware's figure, or 1 if that is unknown.
SegmentPool::SegmentPool(unsigned threads)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1)
        for (unsigned i = 0; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
}

SegmentPool::~SegmentPool()
{
    {
        // Queued jobs are dropped, but join lets one already running finish.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        urgent_.clear();
        waiting_.clear();
    }
    job_ready_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void SegmentPool::run(Job &job)
{
    size_t length = job.window.size() - job.history;
    // shorter_run_of takes precedence over keep_checkpoints; only the second branch fills
    // checkpoints and block_ends.
    if (job.coding.shorter_run_of) {
        job.bits = compress_prefix(*job.coding.shorter_run_of, job.window.data(), job.history, length, job.options);
    } else if (job.coding.keep_checkpoints) {
        ResumableBits coded = compress_resumable(job.window.data(), job.history, length, job.options);
        job.bits = std::move(coded.bits);
        job.checkpoints = std::move(coded.checkpoints);
        job.block_ends = std::move(coded.block_ends);
    } else {
        job.bits = compress_window(job.window.data(), job.history, length, job.options);
    }
    job.window = {};
    job.coding.shorter_run_of.reset();
}

std::shared_ptr<SegmentPool::Job> SegmentPool::submit(std::vector<uint8_t> window, size_t history,
                                                      const CompressOptions &options, bool urgent, SegmentCoding coding)
{
    auto job = std::make_shared<Job>();
    job->window = std::move(window);
    job->history = history;
    job->options = options;
    job->coding = std::move(coding);
    // Without workers nothing is queued and urgent has no effect.
    if (!workers_.empty()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            (urgent ? urgent_ : waiting_).push_back(job);
        }
        job_ready_.notify_one();
    }
    return job;
}

void SegmentPool::wait(Job &job)
{
    if (workers_.empty()) {
        if (!job.done) {
            run(job);
            job.done = true;
        }
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    job_done_.wait(lock, [&] { return job.done; });
}

// Withdraws a job only while it is queued; one a worker has taken runs to its end. No worker sets
// done for a withdrawn job, so it must not be waited for.
void SegmentPool::cancel(const std::shared_ptr<Job> &job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::deque<std::shared_ptr<Job>> *queue : {&urgent_, &waiting_}) {
        auto at = std::find(queue->begin(), queue->end(), job);
        if (at != queue->end())
            queue->erase(at);
    }
}

void SegmentPool::work()
{
    while (true) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            job_ready_.wait(lock, [this] { return stopping_ || !urgent_.empty() || !waiting_.empty(); });
            if (stopping_)
                return;
            std::deque<std::shared_ptr<Job>> &queue = urgent_.empty() ? waiting_ : urgent_;
            job = std::move(queue.front());
            queue.pop_front();
        }
        run(*job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->done = true;
        }
        // Waiters for different jobs share this condition, so all must wake to check their own.
        job_done_.notify_all();
    }
}

}  // namespace kov
