// part_planner.cpp -- a part's size at a length from its run's whole segments, coded
// once, and a last partial segment coded per length; the probable probes and the next
// part's segments handed to the pool ahead.
#include "part_planner.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "archive_writer.h"
#include "member_data_writer.h"
#include "streamed_members.h"

namespace kov::volumes {

namespace {

int64_t last_set_bit(const uint8_t *bytes, size_t size, uint64_t first_bit)
{
    for (size_t i = size; i-- > 0;)
        if (bytes[i] != 0)
            return int64_t(first_bit + i * 8 + 7 - unsigned(__builtin_ctz(bytes[i])));
    return -1;
}

}  // namespace

PartPlanner::PartPlanner(InputSegments &input, uint64_t offset, uint64_t run, const CompressOptions *options,
                         ArchiveOutput &out, uint64_t data_at, uint64_t limit, SegmentPool &pool, SegmentsAhead ahead)
    : input_(input), offset_(offset), run_(run), options_(options), out_(out), data_at_(data_at), limit_(limit),
      pool_(pool), segments_ahead_(std::move(ahead)), boundaries_(1)
{
    input_.start(offset_, run_);
}

PartPlanner::~PartPlanner()
{
    for (const auto &[length, job] : ahead_)
        pool_.cancel(job);
}

bool PartPlanner::fits(uint64_t length)
{
    if (length <= limit_)
        return true;
    if ((above_from_ != 0 && length / segment_bytes >= above_from_) || known_above(length))
        return false;
    std::optional<uint64_t> found = measure(length);
    return found && *found <= limit_;
}

bool PartPlanner::needs_tail(uint64_t length) const
{
    return options_ && length > limit_ && length % segment_bytes != 0 && length != measured_.length &&
           length != fitting_.length && ahead_.count(length) == 0 &&
           !(above_from_ != 0 && length / segment_bytes >= above_from_) && !known_above(length);
}

bool PartPlanner::known_above(uint64_t length) const
{
    uint64_t whole = length / segment_bytes;
    std::shared_ptr<const ResumableBits> coding = coding_of(whole);
    if (!options_ || !coding || boundaries_.size() <= whole)
        return false;
    size_t kept = size_t(std::min<uint64_t>(whole * segment_bytes, lz::window_size));
    const lz::OptimalCheckpoint *from = lz::checkpoint_for(coding->checkpoints, kept + length % segment_bytes);
    return from && least_packed(whole, *coding, from->bits) > limit_;
}

uint64_t PartPlanner::least_packed(uint64_t whole, const ResumableBits &coding, uint64_t bits) const
{
    const Boundary &at = boundaries_[whole];
    if (!options_->trim_trailing_zeros)
        return (at.bits + bits + 7) / 8;
    int64_t last_one = at.last_one;
    for (uint64_t byte = (bits + 7) / 8; byte-- > 0;) {
        uint8_t value = coding.bits.bytes[byte];
        if (byte == bits / 8)
            value &= uint8_t(0xFF << (8 - bits % 8));
        if (value != 0) {
            last_one = int64_t(at.bits + byte * 8 + 7 - unsigned(__builtin_ctz(value)));
            break;
        }
    }
    return uint64_t(last_one + 1 + 7) / 8;
}

void PartPlanner::note_block_ends(uint64_t segment, const ResumableBits &coding)
{
    for (const lz::BlockEnd &at : coding.block_ends)
        note_size(segment * segment_bytes + at.end, least_packed(segment, coding, at.bits));
}

uint64_t PartPlanner::bracket() const
{
    if (over_.size == 0 || under_.size == 0)
        return 0;
    return over_.length > under_.length ? over_.length - under_.length : under_.length - over_.length;
}

double PartPlanner::guess() const
{
    if (over_.size != 0 && under_.size != 0 && over_.size > under_.size)
        return double(under_.length) + double(over_.length - under_.length) * double(limit_ - under_.size) /
                                           double(over_.size - under_.size);
    const Measured &known = over_.size != 0 ? over_ : under_;
    return known.size == 0 ? 0 : double(known.length) * double(limit_) / double(known.size);
}

void PartPlanner::prepare(const std::vector<uint64_t> &lengths, uint64_t low, uint64_t high)
{
    for (auto at = ahead_.begin(); at != ahead_.end();) {
        if (at->first >= low && at->first <= high) {
            ++at;
            continue;
        }
        pool_.cancel(at->second);
        at = ahead_.erase(at);
    }
    for (uint64_t length : lengths) {
        if (!needs_tail(length))
            continue;
        size_t history = 0;
        std::vector<uint8_t> window = tail_window(length, history);
        SegmentCoding coding;
        coding.shorter_run_of = coding_of(length / segment_bytes);
        ahead_[length] = pool_.submit(std::move(window), history, *options_, true, std::move(coding));
    }
}

uint8_t PartPlanner::write(uint64_t length, uint32_t &crc)
{
    std::optional<uint64_t> packed = length == 0 || !options_ ? std::nullopt : measure(length);
    if (!packed || *packed >= length) {
        out_.truncate(data_at_);
        MemberDataWriter writer(out_, nullptr);
        crc = copy_stored(input_, offset_, length, writer, [](uint64_t) {}, 0);
        return 0;
    }
    uint64_t whole = length / segment_bytes;
    const Boundary &at = boundaries_[whole];
    out_.truncate(data_at_ + at.bits / 8);
    lz::BitWriter tail;
    if (unsigned held = unsigned(at.bits % 8))
        tail.put(at.partial >> (8 - held), held);
    if (length % segment_bytes != 0)
        tail.append(measured_.bits);
    std::vector<uint8_t> bytes = tail.finish();
    out_.write(bytes.data(), bytes.size());
    out_.truncate(data_at_ + *packed);
    // Every byte of the part went through measure: its CRC-32 is known.
    crc = ~(length % segment_bytes != 0 ? measured_.crc : at.crc);
    return uint8_t(options_->method);
}

std::optional<uint64_t> PartPlanner::measure(uint64_t length)
{
    if (!options_ || length == 0)
        return length;
    uint64_t whole = length / segment_bytes;
    if (!reach(whole))
        return std::nullopt;
    const Boundary &at = boundaries_[whole];
    uint64_t bits = at.bits;
    int64_t last_one = at.last_one;
    if (uint64_t rest = length % segment_bytes) {
        if (measured_.length != length && fitting_.length == length)
            measured_ = fitting_;
        if (measured_.length != length) {
            size_t history = 0;
            std::vector<uint8_t> window = tail_window(length, history);
            auto made = ahead_.find(length);
            std::shared_ptr<const ResumableBits> coding = coding_of(whole);
            if (made != ahead_.end()) {
                pool_.wait(*made->second);
                measured_.bits = std::move(made->second->bits);
                ahead_.erase(made);
            } else if (length == run_) {
                // The run's last, partial segment, coded whole: shorter parts end in it too.
                std::optional<ResumableBits> segment = compressed_ahead(whole);
                if (!segment)
                    segment = compress_resumable(window.data(), history, size_t(rest), *options_);
                measured_.bits = segment->bits;
                codings_[whole] = std::make_shared<const ResumableBits>(std::move(*segment));
                note_block_ends(whole, *codings_[whole]);
            } else if (coding) {
                measured_.bits = compress_prefix(*coding, window.data(), history, size_t(rest), *options_);
            } else {
                measured_.bits = compress_window(window.data(), history, size_t(rest), *options_);
            }
            measured_.crc = crc32_of(window.data() + history, size_t(rest), at.crc);
            measured_.length = length;
        }
        int64_t in_tail = last_set_bit(measured_.bits.bytes.data(), measured_.bits.bytes.size(), bits);
        if (in_tail >= 0)
            last_one = in_tail;
        bits += measured_.bits.bits;
    }
    uint64_t packed = options_->trim_trailing_zeros ? uint64_t(last_one + 1 + 7) / 8 : (bits + 7) / 8;
    note_size(length, packed);
    // The part the search settles on is the last that fit: written, it needs no coding again.
    if (length % segment_bytes != 0 && packed <= limit_)
        fitting_ = measured_;
    return packed >= length ? length : packed;
}

void PartPlanner::note_size(uint64_t length, uint64_t packed)
{
    Measured &side = packed > limit_ ? over_ : under_;
    if (side.size == 0 || (packed > limit_ ? length < side.length : length > side.length))
        side = {length, packed};
}

std::shared_ptr<const ResumableBits> PartPlanner::coding_of(uint64_t segment) const
{
    auto found = codings_.find(segment);
    return found == codings_.end() ? nullptr : found->second;
}

std::vector<uint8_t> PartPlanner::tail_window(uint64_t length, size_t &history)
{
    uint64_t begin = length / segment_bytes * segment_bytes;
    history = size_t(std::min<uint64_t>(begin, lz::window_size));
    std::vector<uint8_t> window(history + size_t(length - begin));
    input_.read_at(offset_ + begin - history, window.data(), window.size());
    return window;
}

bool PartPlanner::reach(uint64_t whole)
{
    while (boundaries_.size() <= whole) {
        if (above_from_ != 0 && boundaries_.size() - 1 >= above_from_)
            return false;
        input_.next(segment_bytes);
        std::optional<ResumableBits> ahead = compressed_ahead(boundaries_.size() - 1);
        auto coding = std::make_shared<const ResumableBits>(
            ahead ? std::move(*ahead)
                  : compress_resumable(input_.window(), input_.history(), input_.length(), *options_));
        codings_[boundaries_.size() - 1] = coding;
        const lz::BitString &bits = coding->bits;
        const Boundary &last = boundaries_.back();
        Boundary next;
        // The unfinished byte of the stream so far, then this segment's bits.
        lz::BitWriter stream;
        if (unsigned held = unsigned(last.bits % 8))
            stream.put(last.partial >> (8 - held), held);
        stream.append(bits);
        std::vector<uint8_t> bytes = stream.take_whole_bytes();
        uint64_t first_byte = last.bits / 8;
        out_.write_at(data_at_ + first_byte, bytes.data(), bytes.size());
        next.bits = last.bits + bits.bits;
        next.crc = ~input_.crc();
        next.last_one = last.last_one;
        int64_t in_bytes = last_set_bit(bytes.data(), bytes.size(), first_byte * 8);
        if (in_bytes >= 0)
            next.last_one = in_bytes;
        std::vector<uint8_t> rest = stream.finish();
        next.partial = rest.empty() ? 0 : rest[0];
        int64_t in_rest = rest.empty() ? -1 : last_set_bit(rest.data(), 1, (first_byte + bytes.size()) * 8);
        if (in_rest >= 0)
            next.last_one = in_rest;
        boundaries_.push_back(next);
        uint64_t segment = boundaries_.size() - 2;
        note_block_ends(segment, *coding);
        note_size((segment + 1) * segment_bytes, options_->trim_trailing_zeros ? uint64_t(next.last_one + 1 + 7) / 8
                                                                                : (next.bits + 7) / 8);
        // Every longer part is at least this long, or its whole length when stored.
        uint64_t reached = (boundaries_.size() - 1) * segment_bytes;
        uint64_t least = options_->trim_trailing_zeros ? uint64_t(next.last_one + 1 + 7) / 8 : (next.bits + 7) / 8;
        if (std::min(least, reached) > limit_ && above_from_ == 0)
            above_from_ = boundaries_.size() - 1;
    }
    return true;
}

std::vector<uint64_t> probable_probes(const PartPlanner &planner, uint64_t low, uint64_t high, double guess,
                                      double spread, unsigned count)
{
    struct Step {
        double chance;
        uint64_t low, high;
        bool operator<(const Step &other) const { return chance < other.chance; }
    };
    std::priority_queue<Step> steps;
    steps.push({1.0, low, high});
    std::vector<uint64_t> probes;
    for (unsigned looked = 0; !steps.empty() && probes.size() < count && looked < 64 * count; ++looked) {
        Step step = steps.top();
        steps.pop();
        if (step.low >= step.high)
            continue;
        uint64_t middle = step.low + (step.high - step.low + 1) / 2;
        if (planner.needs_tail(middle))
            probes.push_back(middle);
        double fits = 1.0 / (1.0 + std::exp((double(middle) - guess) / spread));
        steps.push({step.chance * fits, middle, step.high});
        steps.push({step.chance * (1.0 - fits), step.low, middle - 1});
    }
    return probes;
}

PartAhead::PartAhead(InputSegments &input, uint64_t offset, uint64_t run, const CompressOptions &options,
                     SegmentPool &pool, uint64_t wanted)
    : input_(input), offset_(offset), run_(run), options_(options), pool_(pool), wanted_(wanted)
{
    hand_in(0);
}

PartAhead::~PartAhead()
{
    for (const std::shared_ptr<SegmentPool::Job> &job : jobs_)
        pool_.cancel(job);
}

std::optional<ResumableBits> PartAhead::take(uint64_t segment)
{
    hand_in(segment);
    if (jobs_.empty() || next_ - jobs_.size() != segment)
        return std::nullopt;
    std::shared_ptr<SegmentPool::Job> job = std::move(jobs_.front());
    jobs_.pop_front();
    pool_.wait(*job);
    return ResumableBits{std::move(job->bits), std::move(job->checkpoints), std::move(job->block_ends)};
}

void PartAhead::hand_in(uint64_t segment)
{
    for (uint64_t first = next_ - jobs_.size(); first < segment && !jobs_.empty(); ++first) {
        pool_.cancel(jobs_.front());
        jobs_.pop_front();
    }
    next_ = std::max(next_, segment);
    uint64_t end = std::min({segment_count(run_), std::max(wanted_, segment + 1), segment + pool_.threads()});
    for (; next_ < end; ++next_) {
        uint64_t begin = next_ * segment_bytes;
        size_t history = size_t(std::min<uint64_t>(begin, lz::window_size));
        std::vector<uint8_t> window(history + size_t(std::min<uint64_t>(segment_bytes, run_ - begin)));
        input_.read_at(offset_ + begin - history, window.data(), window.size());
        jobs_.push_back(pool_.submit(std::move(window), history, options_, true, {true, nullptr}));
    }
}

}  // namespace kov::volumes
