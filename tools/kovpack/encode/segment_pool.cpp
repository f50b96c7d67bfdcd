// segment_pool.cpp -- one queue of jobs, taken in the order they were handed in.
#include "segment_pool.h"

#include <algorithm>

namespace kov {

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
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    job_ready_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void SegmentPool::run(Job &job)
{
    job.bits = compress_window(job.window.data(), job.history, job.window.size() - job.history, job.options);
    job.window = {};
}

std::shared_ptr<SegmentPool::Job> SegmentPool::submit(std::vector<uint8_t> window, size_t history,
                                                      const CompressOptions &options, bool first)
{
    auto job = std::make_shared<Job>();
    job->window = std::move(window);
    job->history = history;
    job->options = options;
    if (!workers_.empty()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (first)
                waiting_.push_front(job);
            else
                waiting_.push_back(job);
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

void SegmentPool::cancel(const std::shared_ptr<Job> &job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto at = std::find(waiting_.begin(), waiting_.end(), job);
    if (at != waiting_.end())
        waiting_.erase(at);
}

void SegmentPool::work()
{
    while (true) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            job_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        run(*job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->done = true;
        }
        job_done_.notify_all();
    }
}

}  // namespace kov
