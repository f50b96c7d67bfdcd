// list_command.cpp -- kovpack list: the members of an archive, a self-extractor of
// any stub or a volume set, read through the core (core_reader). A set is one
// listing: each member once, however many volumes its parts are in, and one total.
#include "commands.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "archive/archive_format.h"
#include "archive/stamp.h"
#include "core_reader.h"
#include "extract/list_fields.h"
#include "printed_text.h"
#include "volume_walk.h"

namespace kov {

// Prints the contents of an archive or a volume set, joining the parts of a member that spans
// volumes into one entry. The list function walks the volumes and hands each header to Listing,
// which holds back a member that continues until its last part arrives or something shows that it
// will not. Only headers are used: the data is passed over, so the CRC-32 values are the stored
// ones, not checked. A failure partway still prints what was gathered, then goes on to the caller.
const CommandInfo list_info = {
    "list",
    "FILE",
    "Lists an archive, a self-extractor (of any stub) or a volume set.",
    {{'v', "verbose", nullptr, "also host, attributes, Unix mode, link targets, ratio, flags, comments and\n"
                               "the parts of members that span volumes"}},
    1,
    1,
};

namespace {

std::string stamp_text(uint32_t stamp)
{
    char text[stamp_text_size];
    format_stamp(stamp, text);
    return text;
}

// One part of a member, where it was read.
struct Part {
    std::string volume;
    uint32_t position = 0;  // of its first byte in the member
    uint32_t original = 0;
    uint32_t compressed = 0;
    uint32_t crc = 0;
};

// A member with every part read so far.
struct ListedMember {
    // The header of the first part read, which may itself be a continuation when the listing
    // begins in a later volume. Name, method, stamp and the other shown fields come from it.
    MemberHeader first;
    std::vector<Part> parts;
    // The sum over the parts read; member() also compares it with the position of the next part.
    uint64_t original = 0;
    uint64_t compressed = 0;
    bool cut_short = false;  // the set ended (or broke off) while it continued
};

// Calls must come in order: start once, volume before the members of that volume, finish last.
// Lines appear when a member is complete, so the output keeps the archive's order.
class Listing {
public:
    explicit Listing(bool verbose) : verbose_(verbose) {}

    void start(const ArchiveHeader &main)
    {
        std::printf("archive at offset %lu, created %s, encryption version %u%s%s%s\n", (unsigned long)main.offset,
                    stamp_text(main.created).c_str(), unsigned(main.encryption_version),
                    main.secured() ? ", secured" : "", main.more_volumes() ? ", the first of a volume set" : "",
                    main.alternate_names() ? ", short and long names" : "");
        if (verbose_ && !main.run_words.empty()) {
            std::printf("command after extraction:");
            for (const std::string &word : main.run_words)
                std::printf(" %s", printed(word).c_str());
            std::printf("\n");
        }
        if (verbose_ && !main.comment.empty()) {
            std::string comment = printed(main.comment, true);
            // A line break is added only when the comment does not end in one, so the table header
            // starts on its own line either way.
            std::printf("comment:\n%s%s", comment.c_str(), comment.back() == '\n' ? "" : "\n");
        }
        if (verbose_)
            std::printf("%-32s %10s %10s %5s %6s %4s %-8s %-19s %-8s %4s %4s\n", "name", "original", "compressed",
                        "ratio", "method", "type", "crc", "stamp", "host", "attr", "mode");
        else
            std::printf("%-32s %10s %10s %6s %4s %-8s %-19s\n", "name", "original", "compressed", "method", "type",
                        "crc", "stamp");
    }

    void volume(const std::string &name, const ArchiveHeader &main)
    {
        // member() takes the last entry as the place of each part, so this must run before the
        // first member of the volume.
        volumes_.push_back({name, main.offset});
    }

    void member(const MemberHeader &header)
    {
        // A part joins the pending member only if the name matches and it starts where the bytes
        // so far end. After a first part of 1000 bytes, the next must be at position 1000; a gap
        // or another name starts a new entry.
        bool carries_on = header.continuation() && pending_ && pending_->first.name == header.name &&
                          pending_->original == header.extended_position;
        if (!carries_on) {
            // Whatever was pending can get no more parts now, so it is printed as cut short before
            // its place is taken.
            flush(true);
            pending_ = ListedMember{header, {}, 0, 0, false};
        }
        pending_->parts.push_back({volumes_.back().name, header.extended_position, header.original_size,
                                   header.compressed_size, header.file_crc});
        pending_->original += header.original_size;
        pending_->compressed += header.compressed_size;
        // The last or only part completes the member, which is printed at once and leaves nothing
        // pending.
        if (!header.continues())
            flush(false);
    }

    // The member still waiting for its next part, and the total.
    void finish()
    {
        flush(true);
        std::printf("%" PRIu64 " member(s), %" PRIu64 " bytes, %" PRIu64 " compressed", members_, original_,
                    compressed_);
        if (volumes_.size() > 1)
            std::printf(", %zu volumes", volumes_.size());
        std::printf("\n");
        if (verbose_ && volumes_.size() > 1)
            for (size_t i = 0; i < volumes_.size(); ++i)
                std::printf("volume %zu: %s, archive at offset %lu\n", i + 1, volumes_[i].name.c_str(),
                            (unsigned long)volumes_[i].offset);
    }

private:
    struct Volume {
        std::string name;
        uint32_t offset;
    };

    void flush(bool cut_short)
    {
        if (!pending_)
            return;
        ListedMember &member = *pending_;
        // The caller's word alone is not enough: the notice also needs a first part marked as
        // continuing.
        member.cut_short = cut_short && member.first.continues();
        print(member);
        ++members_;
        original_ += member.original;
        compressed_ += member.compressed;
        // Last, because member refers to the object that this destroys.
        pending_.reset();
    }

    void print(const ListedMember &member) const
    {
        const MemberHeader &header = member.first;
        std::string name = printed(header.name);
        bool several = member.parts.size() > 1;
        // Eight hexadecimal digits and the terminating zero.
        char crc[9];
        // Each part has a CRC-32 of its own, so a member in several parts has no single value to
        // show; the dashes keep the column's width, and the verbose part lines give the values.
        std::snprintf(crc, sizeof crc, several ? "--------" : "%08" PRIX32, header.file_crc);
        std::string parts = several ? " (" + std::to_string(member.parts.size()) + " parts)" : "";
        if (verbose_) {
            uint16_t ratio = ratio_permille(int32_t(uint32_t(member.compressed)), int32_t(uint32_t(member.original)));
            // Four blanks keep the column in place for hosts whose attributes are not DOS-like.
            char attributes[5] = "    ";
            if (dos_like_host(header.host_os))
                attribute_string(header.file_attributes, attributes);
            // The Unix mode, or "link" with the target after the line's fields.
            char mode[8] = "    ";
            if (header.is_link)
                std::snprintf(mode, sizeof mode, "link");
            else if (header.has_mode)
                std::snprintf(mode, sizeof mode, "%04o", unsigned(header.mode));
            // The ratio is in thousandths and printed with three decimals: 457 becomes 0.457 and
            // 1042 becomes 1.042.
            std::printf("%-32s %10" PRIu64 " %10" PRIu64 " %u.%03u %6u %4u %s %s %-8s %4s %4s%s%s%s%s\n", name.c_str(),
                        member.original, member.compressed, unsigned(ratio / 1000), unsigned(ratio % 1000),
                        unsigned(header.method), unsigned(header.file_type), crc, stamp_text(header.stamp).c_str(),
                        host_os_name(header.host_os), attributes, mode, header.garbled() ? " garbled" : "",
                        header.is_link ? " -> " : "", printed(header.link_target).c_str(), parts.c_str());
            if (header.name != header.short_name)
                std::printf("  short name %s\n", printed(header.short_name).c_str());
            if (!header.comment.empty())
                std::printf("  comment: %s\n", printed(header.comment).c_str());
            // A lone continuation gets its part line too, as its position in the member is not
            // otherwise shown.
            if (several || header.continuation())
                for (size_t i = 0; i < member.parts.size(); ++i) {
                    const Part &part = member.parts[i];
                    std::printf("  part %zu in %s at position %lu: %lu bytes, %lu compressed, CRC-32 %08" PRIX32 "\n",
                                i + 1, part.volume.c_str(), (unsigned long)part.position,
                                (unsigned long)part.original, (unsigned long)part.compressed, part.crc);
                }
        } else {
            std::printf("%-32s %10" PRIu64 " %10" PRIu64 " %6u %4u %s %s%s%s\n", name.c_str(), member.original,
                        member.compressed, unsigned(header.method), unsigned(header.file_type), crc,
                        stamp_text(header.stamp).c_str(), header.garbled() ? " garbled" : "", parts.c_str());
        }
        if (header.continuation())
            std::printf("  its beginning is in a volume before this set's first\n");
        if (member.cut_short)
            std::printf("  continues in a volume that was not read\n");
    }

    bool verbose_;
    std::vector<Volume> volumes_;
    // At most one member waits here; it is empty between complete members.
    std::optional<ListedMember> pending_;
    // Counts members, not parts: one that spans three volumes adds 1.
    uint64_t members_ = 0;
    uint64_t original_ = 0;
    uint64_t compressed_ = 0;
};

Outcome list(const ParsedCommand &command)
{
    CoreArchive archive;
    VolumeWalk walk(command.operands[0]);
    // The first volume is opened before anything is printed and outside the try, so a failure here
    // gives no empty listing or total.
    walk.next(archive);
    Listing listing(command.has("verbose"));
    listing.start(archive.archive());
    try {
        // The body runs before the walk moves on, because the first volume is already open.
        do {
            listing.volume(walk.name(), archive.archive());
            MemberHeader member;
            for (;;) {
                try {
                    if (!archive.next(member))
                        break;
                } catch (const std::runtime_error &failure) {
                    // Adds the volume's name, so that in a set the message tells which file is
                    // damaged.
                    throw std::runtime_error(walk.name() + ": " + failure.what());
                }
                listing.member(member);
                // Moves past the member's data without decoding it, ready for the next header.
                archive.skip();
            }
        } while (walk.next(archive));
    } catch (const std::runtime_error &) {
        // What was read is listed, with its total, before the failure.
        listing.finish();
        // Rethrown after the total, so the caller still sees the command fail.
        throw;
    }
    listing.finish();
    return Outcome::done;
}

}  // namespace

Outcome run_list(const ParsedCommand &command) { return list(command); }

}  // namespace kov
