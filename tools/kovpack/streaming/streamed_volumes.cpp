// streamed_volumes.cpp -- the splitter's search for the longest part that fits,
// asked of a planner that knows each length's encoded size without encoding it all.
// The search itself stays the sequential bisection (its cuts decide the bytes); the
// lengths it will probably ask next are compressed ahead on the thread pool, each from
// the checkpoint of its segment's parse nearest before its end, and the segments of a
// part after a cut as soon as the cut is known.
#include "streamed_volumes.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <stdexcept>

#include "compressor.h"
#include "seal.h"
#include "segment_pool.h"

namespace kov {

namespace {

// Where the stream stands after the first k whole segments of a run.
struct Boundary {
    uint64_t bits = 0;
    int64_t last_one = -1;  // the last bit set so far, -1 for none
    uint8_t partial = 0;    // the bits of the last, unfinished byte (high bits first)
    uint32_t crc = 0xFFFFFFFFu;  // CRC-32 register of the content so far (not complemented)
};

int64_t last_set_bit(const uint8_t *bytes, size_t size, uint64_t first_bit)
{
    for (size_t i = size; i-- > 0;)
        if (bytes[i] != 0)
            return int64_t(first_bit + i * 8 + 7 - unsigned(__builtin_ctz(bytes[i])));
    return -1;
}

// The bits of a member's segments (from its start) compressed ahead, by index, with
// their checkpoints; nothing for one that was not.
using SegmentsAhead = std::function<std::optional<ResumableBits>(uint64_t segment)>;

// The part of a run of a member's content [offset, offset + run) at any length:
// its encoded size (method, stored when that is not smaller, as compressed_member
// chooses) and, once a length is chosen, its data at data_at of the volume.
class PartPlanner {
public:
    // limit: the most data bytes the part may have; above it a size need not be exact.
    PartPlanner(InputSegments &input, uint64_t offset, uint64_t run, const CompressOptions *options,
                ArchiveOutput &out, uint64_t data_at, uint64_t limit, SegmentPool &pool, SegmentsAhead ahead)
        : input_(input), offset_(offset), run_(run), options_(options), out_(out), data_at_(data_at), limit_(limit),
          pool_(pool), segments_ahead_(std::move(ahead)), boundaries_(1)
    {
        input_.start(offset_, run_);
    }
    ~PartPlanner()
    {
        for (const auto &[length, job] : ahead_)
            pool_.cancel(job);
    }
    PartPlanner(const PartPlanner &) = delete;
    PartPlanner &operator=(const PartPlanner &) = delete;

    // Whether the part of length bytes fits the limit. A run within the limit always
    // does: stored, a part is never larger than its run.
    bool fits(uint64_t length)
    {
        if (length <= limit_)
            return true;
        if ((above_from_ != 0 && length / segment_bytes >= above_from_) || known_above(length))
            return false;
        std::optional<uint64_t> found = measure(length);
        return found && *found <= limit_;
    }

    // Whether fits(length) would compress a last, partial segment that is not yet
    // compressed (the work prepare can do ahead).
    bool needs_tail(uint64_t length) const
    {
        return options_ && length > limit_ && length % segment_bytes != 0 && length != measured_.length &&
               length != fitting_.length && ahead_.count(length) == 0 &&
               !(above_from_ != 0 && length / segment_bytes >= above_from_) && !known_above(length);
    }

    // Whether the part of length bytes is known to be above the limit without coding
    // it: the bits its coding shares with its segment's whole coding are already more.
    bool known_above(uint64_t length) const
    {
        uint64_t whole = length / segment_bytes;
        std::shared_ptr<const ResumableBits> coding = coding_of(whole);
        if (!options_ || !coding || boundaries_.size() <= whole)
            return false;
        size_t kept = size_t(std::min<uint64_t>(whole * segment_bytes, lz::window_size));
        const lz::OptimalCheckpoint *from = lz::checkpoint_for(coding->checkpoints, kept + length % segment_bytes);
        return from && least_packed(whole, *coding, from->bits) > limit_;
    }

    // The fewest data bytes of a part whose coding starts with the first segments
    // whole segments, then the first bits of coding.
    uint64_t least_packed(uint64_t whole, const ResumableBits &coding, uint64_t bits) const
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

    // The sizes where the blocks of a segment's coding end, about as long parts have
    // them, to guide the guesses.
    void note_block_ends(uint64_t segment, const ResumableBits &coding)
    {
        for (const lz::BlockEnd &at : coding.block_ends)
            note_size(segment * segment_bytes + at.end, least_packed(segment, coding, at.bits));
    }

    // How far apart the closest lengths measured on either side of the limit are; 0
    // while one side has none.
    uint64_t bracket() const
    {
        if (over_.size == 0 || under_.size == 0)
            return 0;
        return over_.length > under_.length ? over_.length - under_.length : under_.length - over_.length;
    }

    // The longest run that probably fits: between the closest lengths measured on
    // either side of the limit, their sizes taken as a straight line; from one side
    // alone, that length scaled by its ratio. 0 before any.
    double guess() const
    {
        if (over_.size != 0 && under_.size != 0 && over_.size > under_.size)
            return double(under_.length) + double(over_.length - under_.length) * double(limit_ - under_.size) /
                                               double(over_.size - under_.size);
        const Measured &known = over_.size != 0 ? over_ : under_;
        return known.size == 0 ? 0 : double(known.length) * double(limit_) / double(known.size);
    }

    // Hands the last partial segments of the parts of these lengths to the pool; those
    // handed in before are kept for lengths in [low, high].
    void prepare(const std::vector<uint64_t> &lengths, uint64_t low, uint64_t high)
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

    // Writes the data of the part of length bytes (a length size() found within the
    // limit, the last one asked); returns its method, with the run's CRC-32 in crc.
    uint8_t write(uint64_t length, uint32_t &crc)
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

private:
    std::optional<uint64_t> measure(uint64_t length)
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

    // A length's packed size, measured or (for guesses only) about so.
    void note_size(uint64_t length, uint64_t packed)
    {
        Measured &side = packed > limit_ ? over_ : under_;
        if (side.size == 0 || (packed > limit_ ? length < side.length : length > side.length))
            side = {length, packed};
    }

    // The bits of segment (the part's last one may be partial) when they were
    // compressed ahead.
    std::optional<ResumableBits> compressed_ahead(uint64_t segment)
    {
        return segments_ahead_ ? segments_ahead_(segment) : std::nullopt;
    }

    // The coding of segment as a whole, when it was coded.
    std::shared_ptr<const ResumableBits> coding_of(uint64_t segment) const
    {
        auto found = codings_.find(segment);
        return found == codings_.end() ? nullptr : found->second;
    }

    // The part's last partial segment behind the history its matches may reach.
    std::vector<uint8_t> tail_window(uint64_t length, size_t &history)
    {
        uint64_t begin = length / segment_bytes * segment_bytes;
        history = size_t(std::min<uint64_t>(begin, lz::window_size));
        std::vector<uint8_t> window(history + size_t(length - begin));
        input_.read_at(offset_ + begin - history, window.data(), window.size());
        return window;
    }

    // Codes whole segments up to the first whole ones; false when the part is known to
    // be above the limit from there on.
    bool reach(uint64_t whole)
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

    InputSegments &input_;
    uint64_t offset_;
    uint64_t run_;
    const CompressOptions *options_;
    ArchiveOutput &out_;
    uint64_t data_at_;
    uint64_t limit_;
    SegmentPool &pool_;
    SegmentsAhead segments_ahead_;
    std::vector<Boundary> boundaries_;
    uint64_t above_from_ = 0;  // whole segments from which every part is above the limit (0: none known)
    // The last partial segment of a part of length bytes as coded, with the CRC-32
    // register of the part's content (0 length: none).
    struct Tail {
        uint64_t length = 0;
        lz::BitString bits;
        uint32_t crc = 0;
    };
    Tail measured_;  // of the length measured last
    Tail fitting_;   // of the last one measured that fit
    std::map<uint64_t, std::shared_ptr<SegmentPool::Job>> ahead_;  // last partial segments handed in by prepare
    // Segments coded whole, by index: the parts that end in them are coded from there.
    std::map<uint64_t, std::shared_ptr<const ResumableBits>> codings_;
    // The longest length measured within the limit and the shortest above it, with
    // their packed sizes (0: none yet).
    struct Measured {
        uint64_t length = 0, size = 0;
    };
    Measured under_, over_;
};

// The count lengths that the bisection of [low, high] most probably asks next and
// that need compressing: its steps taken best first, each answer as likely as the
// guess of the longest run that fits says, within spread of it.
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

// The segments of a part's run, from its start, handed to the pool as soon as the
// part's offset is known, with their checkpoints: a job a thread, the first wanted
// ones at once.
class PartAhead {
public:
    PartAhead(InputSegments &input, uint64_t offset, uint64_t run, const CompressOptions &options, SegmentPool &pool,
              uint64_t wanted)
        : input_(input), offset_(offset), run_(run), options_(options), pool_(pool), wanted_(wanted)
    {
        hand_in(0);
    }
    ~PartAhead()
    {
        for (const std::shared_ptr<SegmentPool::Job> &job : jobs_)
            pool_.cancel(job);
    }
    PartAhead(const PartAhead &) = delete;
    PartAhead &operator=(const PartAhead &) = delete;

    bool is_for(uint64_t offset) const { return offset == offset_; }

    // The bits of segment of the part (its last one may be partial).
    std::optional<ResumableBits> take(uint64_t segment)
    {
        hand_in(segment);
        if (jobs_.empty() || next_ - jobs_.size() != segment)
            return std::nullopt;
        std::shared_ptr<SegmentPool::Job> job = std::move(jobs_.front());
        jobs_.pop_front();
        pool_.wait(*job);
        return ResumableBits{std::move(job->bits), std::move(job->checkpoints), std::move(job->block_ends)};
    }

private:
    // Hands in the segments from segment on (the wanted ones, or the one asked for);
    // drops those before it.
    void hand_in(uint64_t segment)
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

    InputSegments &input_;
    uint64_t offset_;
    uint64_t run_;
    const CompressOptions &options_;
    SegmentPool &pool_;
    uint64_t wanted_;
    std::deque<std::shared_ptr<SegmentPool::Job>> jobs_;  // of the segments before next_
    uint64_t next_ = 0;
};

class VolumeSet {
public:
    VolumeSet(const MainHeaderSpec &main, const VolumeLayout &layout, const VolumeSettings &settings,
              const OpenVolume &open_volume)
        : main_(main), layout_(layout), settings_(settings), open_volume_(open_volume),
          main_record_(header_record(basic_header(main), main.extended_headers).size())
    {
        open();
    }

    ArchiveOutput &out() { return *out_; }
    uint64_t room() const
    {
        uint64_t taken = prefix() + main_record_ + body() + end_marker_size + layout_.reserve;
        return taken >= layout_.volume_size ? 0 : layout_.volume_size - taken;
    }
    bool empty() const { return body() == 0; }
    // The room of a volume after this one, before anything is added to it.
    uint64_t room_after() const
    {
        uint64_t taken = main_record_ + end_marker_size + layout_.reserve;
        return taken >= layout_.volume_size ? 0 : layout_.volume_size - taken;
    }

    // Closes the volume being filled; more says whether another follows.
    void next_volume(bool more)
    {
        if (closed_ == max_volumes)
            throw std::runtime_error(too_many_volumes());
        if (more) {
            MainHeaderSpec continued = main_;
            continued.flags |= flag_volume;
            Bytes record = header_record(basic_header(continued), continued.extended_headers);
            out_->write_at(archive_start_, record.data(), record.size());
        }
        const uint8_t end[4] = {header_id_low, header_id_high, 0, 0};
        out_->write(end, sizeof end);
        if (settings_.seal_text)
            seal_output(*out_, archive_start_, *settings_.seal_text);
        ++closed_;
        if (more)
            open();
    }

private:
    void open()
    {
        out_ = std::make_unique<ArchiveOutput>(open_volume_());
        if (closed_ == 0 && !settings_.stub_path.empty())
            out_->append_file(settings_.stub_path);
        archive_start_ = out_->size();
        Bytes record = header_record(basic_header(main_), main_.extended_headers);
        out_->write(record.data(), record.size());
        body_start_ = out_->size();
    }
    uint64_t prefix() const { return closed_ == 0 ? layout_.first_prefix : 0; }
    uint64_t body() const { return out_->size() - body_start_; }

    const MainHeaderSpec &main_;
    const VolumeLayout &layout_;
    const VolumeSettings &settings_;
    const OpenVolume &open_volume_;
    size_t main_record_;
    std::unique_ptr<ArchiveOutput> out_;
    uint64_t archive_start_ = 0;
    uint64_t body_start_ = 0;
    size_t closed_ = 0;
};

// Garbles the data of a part in place, read back from the volume.
void encrypt_in_place(ArchiveOutput &out, uint64_t from, uint64_t to, MemberEncryption &encryption)
{
    std::vector<uint8_t> piece(encryption.buffer_bytes());
    for (uint64_t at = from; at < to;) {
        size_t count = size_t(std::min<uint64_t>(piece.size(), to - at));
        out.read_at(at, piece.data(), count);
        encryption.encrypt(piece.data(), count);
        out.write_at(at, piece.data(), count);
        at += count;
    }
}

class VolumeSplitter {
public:
    VolumeSplitter(VolumeSet &set, const std::vector<StreamedEntry> &members, const VolumeSettings &settings,
                   MemberEncryption *encryption, const StreamProgress &progress)
        : set_(set), members_(members), options_(member_options(settings.method, encryption != nullptr)),
          compressing_(settings.method != 0), encryption_(encryption), progress_(progress), pool_(settings.threads),
          // Two segments a thread keep every thread busy; more would only take memory.
          ahead_limit_(compressing_ && pool_.threads() > 1 ? size_t(2) * pool_.threads() * segment_bytes : 0)
    {
    }

    void add(size_t index)
    {
        const StreamedEntry &member = members_[index];
        std::unique_ptr<InputSegments> input;
        uint64_t size = 0;
        if (!member.source.empty()) {  // folders and links have no data
            input = std::make_unique<InputSegments>();
            input->open(member.source);
            size = input->identity().size;
            refuse_unstorable(member.source, size);
        }
        uint64_t offset = 0;
        std::unique_ptr<PartAhead> part_ahead;  // of the part from offset, after a cut
        for (;;) {
            uint64_t record_at = set_.out().size();
            MemberSpec whole_fields = part_fields(member.fields, size_t(offset), false);
            uint64_t record = record_size(whole_fields);
            uint64_t room = set_.room();
            if (!input) {
                if (record <= room) {
                    Bytes bytes = member_record(whole_fields);
                    set_.out().write(bytes.data(), bytes.size());
                    break;
                }
                if (set_.empty())
                    throw std::runtime_error("a part of " + member.fields.name + " does not fit an empty volume");
                set_.next_volume(true);
                continue;
            }
            // The planner may write past the room while it measures: the volume is cut
            // back to the part chosen.
            set_.out().write(Bytes(record).data(), record);
            uint64_t data_at = record_at + record;
            uint64_t limit = room >= record ? room - record : 0;
            bool no_room = room < record;
            SegmentsAhead ahead;
            if (offset == 0 && compressing_)
                ahead = [&, index](uint64_t segment) { return take_ahead(index, segment, input->identity()); };
            else if (part_ahead && part_ahead->is_for(offset))
                ahead = [&](uint64_t segment) { return part_ahead->take(segment); };
            PartPlanner planner(*input, offset, size - offset, compressing_ ? &options_ : nullptr, set_.out(),
                                data_at, limit, pool_, ahead);
            auto fits = [&](uint64_t length) { return !no_room && planner.fits(length); };
            uint8_t modifier = take_modifier(member.fields);
            if (fits(size - offset)) {
                write_part(planner, whole_fields, size - offset, modifier, record_at, data_at);
                progress_(done_ += size - offset);
                break;
            }
            // The longest run that fits, found as the in-memory splitter finds it.
            uint64_t length = 0;
            std::unique_ptr<PartAhead> next_part_ahead;
            if (offset < size) {
                uint64_t low = 0, high = size - offset - 1;

                uint8_t found_modifier = 0;
                while (low < high) {
                    uint64_t middle = low + (high - low + 1) / 2;
                    if (!no_room && planner.needs_tail(middle)) {
                        // How far the guess may be off: a part of the lengths between the
                        // closest measured on either side.
                        double guess = planner.guess();
                        uint64_t bracket = planner.bracket();
                        double spread = std::max(1.0, bracket != 0 ? double(bracket) / 32 : guess / 2);
                        planner.prepare(probable_probes(planner, low, high, guess, spread, pool_.threads()), low,
                                        high);
                    }
                    uint8_t probe_modifier = take_modifier(member.fields);
                    if (fits(middle)) {
                        low = middle;
                        found_modifier = probe_modifier;
                    } else {
                        high = middle - 1;
                    }
                }
                length = low;
                if (length > 0) {
                    if (compressing_ && pool_.threads() > 1) {
                        // The next part's segments, while this one is written; about as many
                        // as a volume takes at this part's ratio.
                        uint64_t wanted = segments_for(set_.room_after(), double(limit) / double(length));
                        next_part_ahead = std::make_unique<PartAhead>(*input, offset + length,
                                                                      size - offset - length, options_, pool_, wanted);
                    }
                    write_part(planner, part_fields(member.fields, size_t(offset), true), length, found_modifier,
                               record_at, data_at);
                    progress_(done_ += length);
                    // The member's segments compressed ahead from its start are of no use now.
                    move_ahead_past(index);
                }
            }
            if (length == 0) {
                set_.out().truncate(record_at);
                if (set_.empty())
                    throw std::runtime_error("a part of " + member.fields.name + " does not fit an empty volume");
                set_.next_volume(true);
                continue;
            }
            offset += length;
            part_ahead = std::move(next_part_ahead);
            set_.next_volume(true);
        }
        drop_ahead(index + 1);
        if (input)
            input->check_unchanged();
    }

private:
    // A member's segments compressed ahead from its start, in order over the members:
    // most members go into a volume whole, as they were compressed.
    struct Ahead {
        size_t member;
        uint64_t segment;
        FileIdentity identity;  // of the file read
        size_t bytes;           // of the window handed in
        std::shared_ptr<SegmentPool::Job> job;
    };

    // Hands segments of the members from the next one not yet read to the pool, while
    // the windows handed in and not taken stay under the limit.
    void fill_ahead()
    {
        while (in_flight_ < ahead_limit_ && next_member_ < members_.size()) {
            const StreamedEntry &member = members_[next_member_];
            if (member.fields.file_type == type_directory) {
                ++next_member_;
                continue;
            }
            if (!reader_) {
                reader_ = std::make_unique<InputSegments>();
                reader_->open(member.source);
            }
            uint64_t size = reader_->identity().size;
            uint64_t begin = next_segment_ * segment_bytes;
            if (begin >= size || size > max_member_size) {
                reader_.reset();
                ++next_member_;
                next_segment_ = 0;
                continue;
            }
            size_t history = size_t(std::min<uint64_t>(begin, lz::window_size));
            size_t length = size_t(std::min<uint64_t>(segment_bytes, size - begin));
            std::vector<uint8_t> window(history + length);
            reader_->read_at(begin - history, window.data(), window.size());
            in_flight_ += window.size();
            ahead_.push_back({next_member_, next_segment_, reader_->identity(), window.size(),
                              pool_.submit(std::move(window), history, options_, false, {true, nullptr})});
            ++next_segment_;
        }
    }

    // The bits of segment of member index when they were compressed ahead from the
    // file as it is now read.
    std::optional<ResumableBits> take_ahead(size_t index, uint64_t segment, const FileIdentity &identity)
    {
        drop_ahead(index);
        fill_ahead();
        while (!ahead_.empty() && ahead_.front().member == index && ahead_.front().segment < segment)
            pop_ahead();
        if (ahead_.empty() || ahead_.front().member != index || ahead_.front().segment != segment)
            return std::nullopt;
        Ahead taken = std::move(ahead_.front());
        ahead_.pop_front();
        in_flight_ -= taken.bytes;
        fill_ahead();
        pool_.wait(*taken.job);
        if (!(taken.identity == identity))
            return std::nullopt;
        return ResumableBits{std::move(taken.job->bits), std::move(taken.job->checkpoints),
                             std::move(taken.job->block_ends)};
    }

    // Segments a part is likely to need before its size passes limit, with one to
    // spare, at ratio data bytes per byte of its run; at most two a thread.
    uint64_t segments_for(uint64_t limit, double ratio) const
    {
        double bytes = double(limit) / std::max(ratio, 0.01);
        uint64_t wanted = uint64_t(bytes / double(segment_bytes)) + 2;
        return std::min<uint64_t>(wanted, uint64_t(2) * pool_.threads());
    }

    // Drops what was compressed ahead for member index and those before it, and goes on
    // with the members after it.
    void move_ahead_past(size_t index)
    {
        drop_ahead(index + 1);
        if (next_member_ <= index) {
            reader_.reset();
            next_member_ = index + 1;
            next_segment_ = 0;
        }
        fill_ahead();
    }

    // Drops what was compressed ahead for the members before index.
    void drop_ahead(size_t index)
    {
        while (!ahead_.empty() && ahead_.front().member < index)
            pop_ahead();
    }

    void pop_ahead()
    {
        in_flight_ -= ahead_.front().bytes;
        pool_.cancel(ahead_.front().job);
        ahead_.pop_front();
    }

    // The modifier each encoding of a part of a file takes, used or not.
    uint8_t take_modifier(const MemberSpec &fields)
    {
        return encryption_ ? encryption_->take_modifier(fields.password_modifier) : fields.password_modifier;
    }

    void write_part(PartPlanner &planner, MemberSpec part, uint64_t length, uint8_t modifier, uint64_t record_at,
                    uint64_t data_at)
    {
        uint32_t crc = 0;
        part.method = planner.write(length, crc);
        ArchiveOutput &out = set_.out();
        part.original_size = uint32_t(length);
        part.compressed_size = uint32_t(out.size() - data_at);
        part.file_crc = crc;
        if (encryption_) {
            part.flags |= flag_garbled;
            part.password_modifier = modifier;
            encryption_->begin(part.stamp, modifier);
            encrypt_in_place(out, data_at, out.size(), *encryption_);
        }
        Bytes record = member_record(part);
        out.write_at(record_at, record.data(), record.size());
    }

    VolumeSet &set_;
    const std::vector<StreamedEntry> &members_;
    CompressOptions options_;
    bool compressing_;
    MemberEncryption *encryption_;
    const StreamProgress &progress_;
    SegmentPool pool_;
    size_t ahead_limit_;
    std::deque<Ahead> ahead_;
    size_t in_flight_ = 0;  // window bytes of ahead_
    size_t next_member_ = 0;
    uint64_t next_segment_ = 0;
    std::unique_ptr<InputSegments> reader_;  // of next_member_
    uint64_t done_ = 0;
};

}  // namespace

void write_volumes(const MainHeaderSpec &main, const std::vector<StreamedEntry> &members, const VolumeLayout &layout,
                   const VolumeSettings &settings, MemberEncryption *encryption, const StreamProgress &progress,
                   const OpenVolume &open_volume)
{
    std::vector<const MemberSpec *> fields;
    for (const StreamedEntry &member : members)
        fields.push_back(&member.fields);
    check_volume_layout(main, fields, layout);
    VolumeSet set(main, layout, settings, open_volume);
    VolumeSplitter splitter(set, members, settings, encryption, progress);
    for (size_t i = 0; i < members.size(); ++i)
        splitter.add(i);
    set.next_volume(false);
}

}  // namespace kov
