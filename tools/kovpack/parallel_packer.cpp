// parallel_packer.cpp -- a queue of segment tasks shared by the workers; the worker
// that codes a member's last segment joins the stream and marks the member done.
#include "parallel_packer.h"

#include <algorithm>

namespace kov {

// Compresses members on a pool of worker threads while one calling thread hands them in and gets
// them back in order. add puts a Pending in members_ and one Task per segment in tasks_; work
// takes tasks, and run stores each coded segment, the last one closing the member. deliver_ready
// pops from the front only, so a slow member holds back the finished ones behind it. mutex_ guards
// both queues, the counters and the done flags, while compression and delivery run without it.
// finish must come before destruction, or members still waiting are dropped.
unsigned ParallelPacker::default_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

ParallelPacker::ParallelPacker(unsigned threads, Deliver deliver, size_t bytes_in_flight)
    : deliver_(std::move(deliver)), bytes_in_flight_(bytes_in_flight)
{
    if (threads == 0)
        threads = default_threads();
    // One thread: everything runs inline, in add.
    if (threads > 1)
        for (unsigned i = 0; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
}

ParallelPacker::~ParallelPacker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Gives up the tasks no worker has begun; one in progress still runs to its end before
        // join, while its Pending is alive.
        tasks_.clear();
    }
    task_ready_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void ParallelPacker::add(MemberSpec member, uint8_t method, bool keep_trailing_zeros)
{
    auto pending = std::make_unique<Pending>();
    size_t segments = method == 0 ? 0 : segment_count(member.data.size());
    // Kept apart from member.data, which can change when the member is packed, so that delivery
    // takes off held_bytes_ exactly what add put on.
    pending->content_size = member.data.size();
    pending->method = method;
    pending->options = member_options(method, keep_trailing_zeros);
    pending->segments.resize(segments);
    pending->segments_left = segments;
    // With method 0 there is no segment to wait for, so the member starts out finished and only
    // waits its turn.
    pending->done = segments == 0;
    pending->member = std::move(member);
    Pending *raw = pending.get();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        members_.push_back(std::move(pending));
        held_bytes_ += raw->content_size;
        if (!workers_.empty())
            for (size_t i = 0; i < segments; ++i)
                tasks_.push_back(Task{raw, i});
    }
    // run locks mutex_ itself, so it must be called after the lock above is released.
    if (workers_.empty())
        for (size_t i = 0; i < segments; ++i)
            run(Task{raw, i});
    else
        for (size_t i = 0; i < segments; ++i)
            task_ready_.notify_one();
    deliver_ready(false);
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (held_bytes_ <= bytes_in_flight_ || members_.empty())
                break;
        }
        deliver_ready(true);
    }
}

size_t ParallelPacker::held_bytes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return held_bytes_;
}

void ParallelPacker::finish()
{
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (members_.empty())
                return;
        }
        deliver_ready(true);
    }
}

// Delivers the finished members at the front; with wait_for_front, waits for the
// first one at least.
void ParallelPacker::deliver_ready(bool wait_for_front)
{
    while (true) {
        std::unique_ptr<Pending> front;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (members_.empty())
                return;
            if (!members_.front()->done) {
                if (!wait_for_front)
                    return;
                // Only the calling thread pops members_, so the front cannot change during the
                // wait.
                member_done_.wait(lock, [this] { return members_.front()->done; });
            }
            front = std::move(members_.front());
            members_.pop_front();
            held_bytes_ -= front->content_size;
        }
        wait_for_front = false;
        // Called without the lock, so that workers go on and the callback may call held_bytes.
        deliver_(std::move(front->member));
    }
}

void ParallelPacker::work()
{
    while (true) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            task_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_)
                return;
            task = tasks_.front();
            tasks_.pop_front();
        }
        run(task);
    }
}

void ParallelPacker::run(const Task &task)
{
    Pending &p = *task.pending;
    const Bytes &content = p.member.data;  // unchanged until the last segment is in
    lz::BitString bits = compress_segment(content.data(), content.size(), task.segment, p.options);
    bool last;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        p.segments[task.segment] = std::move(bits);
        // Counted down under the lock, so exactly one thread sees zero and joins the segments,
        // whatever order they end in.
        last = --p.segments_left == 0;
    }
    if (!last)
        return;
    // Only this thread touches the member now: every other segment is in.
    take_packed(p.member, p.method, join_segments(std::move(p.segments), p.options));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        p.done = true;
    }
    member_done_.notify_all();
}

}  // namespace kov
