// part_planner.h -- what each length of a member's part costs, known without encoding
// it all: the segments are coded once for the run, and a last partial segment per
// length from the checkpoint of its segment's parse nearest before its end. The
// lengths the splitter's bisection will probably ask next are compressed ahead on the
// thread pool, and the segments of a part after a cut as soon as the cut is known.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "archive_output.h"
#include "compressor.h"
#include "input_segments.h"
#include "segment_pool.h"

namespace kov::volumes {

// Where the stream stands after the first k whole segments of a run.
struct Boundary {
    uint64_t bits = 0;
    int64_t last_one = -1;  // the last bit set so far, -1 for none
    uint8_t partial = 0;    // the bits of the last, unfinished byte (high bits first)
    uint32_t crc = 0xFFFFFFFFu;  // CRC-32 register of the content so far (not complemented)
};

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
                ArchiveOutput &out, uint64_t data_at, uint64_t limit, SegmentPool &pool, SegmentsAhead ahead);
    ~PartPlanner();
    PartPlanner(const PartPlanner &) = delete;
    PartPlanner &operator=(const PartPlanner &) = delete;

    // Whether the part of length bytes fits the limit. A run within the limit always
    // does: stored, a part is never larger than its run.
    bool fits(uint64_t length);

    // Whether fits(length) would compress a last, partial segment that is not yet
    // compressed (the work prepare can do ahead).
    bool needs_tail(uint64_t length) const;

    // Whether the part of length bytes is known to be above the limit without coding
    // it: the bits its coding shares with its segment's whole coding are already more.
    bool known_above(uint64_t length) const;

    // The fewest data bytes of a part whose coding starts with the first segments
    // whole segments, then the first bits of coding.
    uint64_t least_packed(uint64_t whole, const ResumableBits &coding, uint64_t bits) const;

    // The sizes where the blocks of a segment's coding end, about as long parts have
    // them, to guide the guesses.
    void note_block_ends(uint64_t segment, const ResumableBits &coding);

    // How far apart the closest lengths measured on either side of the limit are; 0
    // while one side has none.
    uint64_t bracket() const;

    // The longest run that probably fits: between the closest lengths measured on
    // either side of the limit, their sizes taken as a straight line; from one side
    // alone, that length scaled by its ratio. 0 before any.
    double guess() const;

    // Hands the last partial segments of the parts of these lengths to the pool; those
    // handed in before are kept for lengths in [low, high].
    void prepare(const std::vector<uint64_t> &lengths, uint64_t low, uint64_t high);

    // Writes the data of the part of length bytes (a length size() found within the
    // limit, the last one asked); returns its method, with the run's CRC-32 in crc.
    uint8_t write(uint64_t length, uint32_t &crc);

private:
    std::optional<uint64_t> measure(uint64_t length);

    // A length's packed size, measured or (for guesses only) about so.
    void note_size(uint64_t length, uint64_t packed);

    // The bits of segment (the part's last one may be partial) when they were
    // compressed ahead.
    std::optional<ResumableBits> compressed_ahead(uint64_t segment)
    {
        return segments_ahead_ ? segments_ahead_(segment) : std::nullopt;
    }

    // The coding of segment as a whole, when it was coded.
    std::shared_ptr<const ResumableBits> coding_of(uint64_t segment) const;

    // The part's last partial segment behind the history its matches may reach.
    std::vector<uint8_t> tail_window(uint64_t length, size_t &history);

    // Codes whole segments up to the first whole ones; false when the part is known to
    // be above the limit from there on.
    bool reach(uint64_t whole);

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
                                      double spread, unsigned count);

// The segments of a part's run, from its start, handed to the pool as soon as the
// part's offset is known, with their checkpoints: a job a thread, the first wanted
// ones at once.
class PartAhead {
public:
    PartAhead(InputSegments &input, uint64_t offset, uint64_t run, const CompressOptions &options, SegmentPool &pool,
              uint64_t wanted);
    ~PartAhead();
    PartAhead(const PartAhead &) = delete;
    PartAhead &operator=(const PartAhead &) = delete;

    bool is_for(uint64_t offset) const { return offset == offset_; }

    // The bits of segment of the part (its last one may be partial).
    std::optional<ResumableBits> take(uint64_t segment);

private:
    // Hands in the segments from segment on (the wanted ones, or the one asked for);
    // drops those before it.
    void hand_in(uint64_t segment);

    InputSegments &input_;
    uint64_t offset_;
    uint64_t run_;
    const CompressOptions &options_;
    SegmentPool &pool_;
    uint64_t wanted_;
    std::deque<std::shared_ptr<SegmentPool::Job>> jobs_;  // of the segments before next_
    uint64_t next_ = 0;
};

}  // namespace kov::volumes
