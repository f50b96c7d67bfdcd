// streamed_members.cpp -- one thread reads the inputs segment by segment, ahead of
// the writing by a bounded number of bytes; the pool compresses; the same thread
// writes the segments' bits in order, member after member.
#include "streamed_members.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>

#include "compressed_output.h"
#include "compressor.h"
#include "segment_pool.h"

namespace kov {

std::string member_size_problem(const std::string &source, uint64_t size)
{
    // The bound is inclusive: a file of 4294967295 bytes gives the empty text, one of 4294967296
    // the message.
    if (size <= max_member_size)
        return "";
    return source + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(max_member_size) +
           " that a member's size fields can hold";
}

void refuse_unstorable(const std::string &source, uint64_t size)
{
    std::string problem = member_size_problem(source, size);
    if (!problem.empty())
        throw std::runtime_error(problem);
}

Bytes member_record(const MemberSpec &member) { return header_record(basic_header(member), member.extended_headers); }

// Reads the range in pieces of at most 64 KiB, so memory use does not grow with length. The CRC is
// taken from input only after the loop has read the whole range.
uint32_t copy_stored(InputSegments &input, uint64_t offset, uint64_t length, MemberDataWriter &writer,
                     const StreamProgress &progress, uint64_t base)
{
    input.start(offset, length);
    while (input.next(size_t(1) << 16)) {
        // The window begins with history() bytes that were already written, so the new piece
        // starts behind them.
        writer.write(input.window() + input.history(), input.length());
        progress(base + input.done());
    }
    writer.finish();
    return input.crc();
}

namespace {

// Folders and links have no data to read.
bool is_file(const StreamedEntry &entry) { return !entry.source.empty(); }

// What the first read of a compressed member found.
struct FirstRead {
    // Compared with the identity at the second read when the member ends up stored.
    FileIdentity identity;
    uint32_t crc = 0;
    bool complete = false;   // every byte read, and the file unchanged at the end
    bool abandoned = false;  // its compression was given up: it is stored
};

// Reading and writing advance separately: read_ahead moves reader_ through the entries and fills
// queue_, write_member empties it from the front. Both take the members in entry order, so the
// front of the queue belongs to the member being written or to a later one.
class MemberStreamer {
public:
    MemberStreamer(ArchiveOutput &out, const std::vector<StreamedEntry> &entries, const StreamSettings &settings,
                   MemberEncryption *encryption, const StreamProgress &progress)
        : out_(out), entries_(entries), settings_(settings), encryption_(encryption), progress_(progress),
          pool_(settings.threads), options_(member_options(settings.method, encryption != nullptr)),
          reads_(entries.size()),
          // Two segments a thread keep every thread busy; more would only take memory.
          read_limit_(std::min(settings.bytes_in_flight, size_t(2) * pool_.threads() * segment_bytes))
    {
    }

    void run()
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            write_member(i);
    }

private:
    // A segment handed to the pool. content counts its new bytes only; job->history plus content
    // is what it adds to queued_bytes_.
    struct Queued {
        size_t member;
        size_t content;
        std::shared_ptr<SegmentPool::Job> job;
    };

    bool compressed(size_t i) const { return settings_.method != 0 && is_file(entries_[i]); }

    // Reads ahead: at least one segment when there is one, and no more once the bytes
    // queued reach the bound.
    void read_ahead()
    {
        // An empty queue overrides the bound, so the writer gets a segment whatever read_limit_
        // is. The bound is tested before a window is added, so the total can pass it by up to one
        // window.
        while (reader_ < entries_.size() && (queue_.empty() || queued_bytes_ < read_limit_)) {
            if (!compressed(reader_)) {
                ++reader_;
                continue;
            }
            FirstRead &read = reads_[reader_];
            if (!reading_) {
                reading_ = std::make_unique<InputSegments>();
                reading_->open(entries_[reader_].source);
                read.identity = reading_->identity();
                refuse_unstorable(entries_[reader_].source, read.identity.size);
                reading_->start(0, read.identity.size);
            }
            if (reading_->next(segment_bytes)) {
                // The window holds the history followed by the new bytes. The job gets its own
                // copy, since reading goes on while it is compressed.
                size_t end = reading_->history() + reading_->length();
                std::vector<uint8_t> window(reading_->window(), reading_->window() + end);
                queue_.push_back(Queued{reader_, reading_->length(),
                                        pool_.submit(std::move(window), reading_->history(), options_)});
                queued_bytes_ += end;
                continue;
            }
            // No segment is left: only now does the CRC cover the whole file, and complete allows
            // it to be compared with a second read.
            reading_->check_unchanged();
            read.crc = reading_->crc();
            read.complete = true;
            reading_.reset();
            ++reader_;
        }
    }

    // Gives up compressing member i: its queued segments are dropped, its reading ends.
    void abandon(size_t i)
    {
        // Set first, as the loop in write_member ends on this flag. When the reader is still
        // inside member i, complete stays false and the partial CRC is never compared.
        reads_[i].abandoned = true;
        while (!queue_.empty() && queue_.front().member == i) {
            pool_.cancel(queue_.front().job);
            queued_bytes_ -= queue_.front().job->history + queue_.front().content;
            queue_.pop_front();
        }
        if (reader_ == i) {
            reading_.reset();
            ++reader_;
        }
    }

    void write_member(size_t i)
    {
        const StreamedEntry &entry = entries_[i];
        MemberSpec member = entry.fields;
        uint64_t record_at = out_.size();
        Bytes placeholder = member_record(member);  // the same size as the record patched in below
        out_.write(placeholder.data(), placeholder.size());
        uint64_t data_at = out_.size();
        if (!is_file(entry))
            return;
        MemberEncryption *encryption = encryption_;
        if (encryption) {
            member.flags |= flag_garbled;
            // One modifier is taken per member; the stored path begins again with the same one
            // instead of taking another.
            member.password_modifier = encryption->take_modifier(member.password_modifier);
            encryption->begin(member.stamp, member.password_modifier);
        }
        uint64_t base = done_;
        uint64_t size = 0;
        bool packed = false;
        uint32_t crc = 0;
        if (compressed(i)) {
            MemberDataWriter writer(out_, encryption);
            CompressedOutput stream(options_.trim_trailing_zeros,
                                    [&](const uint8_t *data, size_t count) { writer.write(data, count); });
            uint64_t content = 0;
            for (;;) {
                read_ahead();
                // After read_ahead, an empty queue or a later member at the front means that the
                // reader has passed the end of member i, so its crc and complete are set.
                if (reads_[i].abandoned || queue_.empty() || queue_.front().member != i)
                    break;
                Queued next = std::move(queue_.front());
                queue_.pop_front();
                pool_.wait(*next.job);
                // Takes off exactly what read_ahead added for this segment, which makes room for
                // the next read.
                queued_bytes_ -= next.job->history + next.content;
                stream.append(next.job->bits);
                content += next.content;
                progress_(base + content);
                // Data that does not shrink is stored: no need to code the rest.
                if (stream.size_at_least() >= reads_[i].identity.size)
                    abandon(i);
            }
            if (!reads_[i].abandoned) {
                // The stream hands its last bytes to the writer, so it must finish before the
                // writer does.
                stream.finish();
                writer.finish();
                size = reads_[i].identity.size;
                // Strictly smaller: a 1000-byte file coded in 999 bytes stays compressed, one
                // coded in 1000 is stored. An empty file is therefore always stored.
                packed = writer.written() < size;
                crc = reads_[i].crc;
            }
        }
        if (!packed) {
            // Removes what a compressed attempt wrote; with nothing written yet, data_at is
            // already the end.
            out_.truncate(data_at);
            if (encryption)
                encryption->begin(member.stamp, member.password_modifier);
            InputSegments input;
            input.open(entry.source);
            size = input.identity().size;
            refuse_unstorable(entry.source, size);
            MemberDataWriter writer(out_, encryption);
            crc = copy_stored(input, 0, size, writer, progress_, base);
            input.check_unchanged();
            // Read twice: the two reads must have seen the same file.
            const FirstRead &first = reads_[i];
            // The CRCs are compared only if the first read got to the end; after an early abandon
            // the identities alone must match.
            if (compressed(i) && (!(first.identity == input.identity()) || (first.complete && first.crc != crc)))
                throw std::runtime_error(entry.source + " changed between two reads of it: run again when it is left alone");
        }
        member.method = packed ? settings_.method : 0;
        member.original_size = uint32_t(size);
        member.compressed_size = uint32_t(out_.size() - data_at);
        member.file_crc = crc;
        Bytes record = member_record(member);
        out_.write_at(record_at, record.data(), record.size());
        done_ = base + size;
        progress_(done_);
    }

    ArchiveOutput &out_;
    const std::vector<StreamedEntry> &entries_;
    const StreamSettings &settings_;
    MemberEncryption *encryption_;
    const StreamProgress &progress_;
    // Declared before read_limit_, whose initializer asks it for its thread count.
    SegmentPool pool_;
    CompressOptions options_;
    std::vector<FirstRead> reads_;
    size_t read_limit_;
    std::deque<Queued> queue_;
    // Window bytes of the jobs in queue_, history included.
    size_t queued_bytes_ = 0;
    // The member being read or to be read next; while reading_ is null, its file is not open.
    size_t reader_ = 0;
    std::unique_ptr<InputSegments> reading_;
    // Content bytes of the members finished so far, the base for the progress of the next one.
    uint64_t done_ = 0;
};

}  // namespace

void write_members(ArchiveOutput &out, const std::vector<StreamedEntry> &entries, const StreamSettings &settings,
                   MemberEncryption *encryption, const StreamProgress &progress)
{
    MemberStreamer(out, entries, settings, encryption, progress).run();
}

}  // namespace kov
