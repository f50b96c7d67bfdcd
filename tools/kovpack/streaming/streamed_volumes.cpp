// streamed_volumes.cpp -- the splitter's search for the longest part that fits,
// asked of a planner (part_planner.h) that knows each length's encoded size without
// encoding it all. The search itself stays the sequential bisection (its cuts decide
// the bytes).
#include "streamed_volumes.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>

#include "compressor.h"
#include "part_planner.h"
#include "seal.h"
#include "segment_pool.h"

namespace kov {

namespace {

using volumes::PartAhead;
using volumes::PartPlanner;
using volumes::probable_probes;
using volumes::SegmentsAhead;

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
