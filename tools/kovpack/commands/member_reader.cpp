// member_reader.cpp -- kovpack test and extract: archives and self-extractors of
// every stub, read through the core (core_reader), a volume set followed file by
// file and each member reported once, whatever number of parts it has. Extraction
// keeps to the stubs' rules: every name made relative by the core's own rule,
// folders entered without following links, each member written to a temporary and
// renamed only once its CRC-32 is right.
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "archive/archive_format.h"
#include "archive/extended_records.h"
#include "atomic_output.h"
#include "core_reader.h"
#include "dos/stream.h"
#include "password_input.h"
#include "printed_text.h"
#include "progress_line.h"
#include "target_folder.h"
#include "volume_walk.h"

namespace kov {

const CommandInfo test_info = {
    "test",
    "FILE",
    "Checks every member's CRC-32 (and a seal); writes nothing.\n"
    "Every member is decoded as the self-extractor would, a volume set file by file.",
    {
        {'g', "password", "PASSWORD", "the password of garbled members (-: ask for it)"},
        {'q', "quiet", nullptr, "errors and warnings only: no line per member, no progress line"},
        {'v', "verbose", nullptr, "each member's size, method and CRC-32, and the volumes of its parts"},
    },
    1,
    1,
};

const CommandInfo extract_info = {
    "extract",
    "FILE",
    "Extracts every member below DIR, never outside it.\n"
    "Members keep their paths below DIR (default: the current folder); a damaged member is\n"
    "reported and not kept; existing files are replaced. Stored Unix modes are given less\n"
    "the umask; symbolic links are made last, and only those that stay inside DIR.",
    {
        {'C', "directory", "DIR", "extract below DIR, made with its parents where missing (a link or\n"
                                  "a file at DIR is refused)"},
        {'g', "password", "PASSWORD", "the password of garbled members (-: ask for it)"},
        {'q', "quiet", nullptr, "errors and warnings only: no line per member, no progress line"},
        {'v', "verbose", nullptr, "each member's size, method and CRC-32, and the volumes of its parts"},
    },
    1,
    1,
};

namespace {

unsigned process_umask()
{
    mode_t mask = umask(0);
    umask(mask);
    return unsigned(mask);
}

// What the members read or extracted came to. 64-bit: the counts never wrap.
struct Tally {
    uint64_t done = 0;      // tested or extracted, CRC-32 right
    uint64_t failed = 0;    // damaged, cut short or not written: reported, not kept
    uint64_t skipped = 0;   // not read at all (a refusal, a part without its beginning)
    uint64_t warnings = 0;  // done, with something changed (a name made relative)
    uint64_t errors = 0;    // the archive itself: a damaged header, a missing volume
    Outcome outcome() const
    {
        if (failed || errors)
            return Outcome::errors;
        return skipped || warnings ? Outcome::warnings : Outcome::done;
    }
};

// Messages on standard error, names from the archive among them; the progress
// line is taken away first.
void say(ProgressLine *progress, const std::string &text)
{
    if (progress != nullptr)
        progress->finish();
    std::cout.flush();
    std::fflush(stdout);
    std::cerr << "kovpack: " << printed(text) << "\n";
}

// A member being read or written: its folder and its file, kept open across
// volumes while the member continues in the next one.
struct OpenMember {
    std::string name;
    std::vector<std::string> parts;  // below the target
    int folder = -1;
    std::string file;
    AtomicFile output;
    uint64_t written = 0;
    uint64_t compressed = 0;
    uint32_t stamp = 0;
    uint16_t attributes = 0;
    bool has_mode = false;
    uint16_t mode = 0;
    uint8_t method = 0;
    uint32_t crc = 0;                  // of its only part
    std::vector<std::string> volumes;  // where its parts were, one entry a part
    ~OpenMember()
    {
        output.discard();  // the temporary goes while its folder is still open
        if (folder >= 0)
            ::close(folder);
    }
};

class Reader {
public:
    Reader(const ParsedCommand &command, bool extracting)
        : extracting_(extracting), quiet_(command.has("quiet")), verbose_(command.has("verbose") && !quiet_),
          password_(command.value("password")), path_(command.operands[0]),
          directory_(command.value("directory", "."))
    {
    }

    Outcome run()
    {
        password_ = resolve_password(password_, PasswordUse::existing);
        // The first volume and the folder are checked before anything is read or made:
        // a failure there ends the command.
        VolumeWalk walk(path_);
        walk.next(archive_);
        if (extracting_) {
            target_.open(directory_);
            install_output_cleanup();
        }
        try {
            if (read_volume(walk))
                while (walk.next(archive_) && read_volume(walk)) {
                }
        } catch (const std::runtime_error &failure) {
            say(progress_.get(), failure.what());
            ++tally_.errors;
        }
        progress_.reset();
        if (carried_) {
            say(nullptr, printed(carried_->name) + ": the set ends before the member does" + not_kept());
            carried_.reset();
            ++tally_.failed;
        }
        make_links();
        set_folder_modes_and_stamps();
        print_summary();
        return tally_.outcome();
    }

private:
    // One file of the set; false when the run cannot go on (a damaged header record
    // throws, naming the volume).
    bool read_volume(const VolumeWalk &walk)
    {
        volume_ = walk.name();
        const ArchiveHeader &main = archive_.archive();
        if (main.secured() && !check_envelope(walk.name()))
            return false;
        progress_ = std::make_unique<ProgressLine>(archive_.file_size(), !quiet_);
        for (;;) {
            MemberHeader member;
            try {
                if (!archive_.next(member))
                    break;
            } catch (const std::runtime_error &failure) {
                throw std::runtime_error(walk.name() + ": " + failure.what());
            }
            handle(member);
            progress_->update(archive_.position());
        }
        progress_->finish();
        return true;
    }

    bool check_envelope(const std::string &name)
    {
        std::cout.flush();
        std::fflush(stdout);
        std::string text;
        unsigned failures = archive_.verify_envelope(text);
        stream_flush(standard_output);
        if (failures != 0) {
            say(nullptr, name + ": the security envelope does not match: the file was changed after it was sealed");
            ++tally_.errors;
            return false;
        }
        if (!quiet_)
            std::printf("%s: sealed by \"%s\"\n", name.c_str(), text.c_str());
        return true;
    }

    // Why a member cannot be read here; empty when it can.
    std::string refusal(const MemberHeader &member) const
    {
        if (member.min_version_to_extract > highest_extract_version)
            return "needs version " + std::to_string(member.min_version_to_extract) + " to extract";
        if (member.method > highest_method)
            return "unknown method " + std::to_string(member.method);
        if (member.file_type == type_comment_header || member.file_type > type_volume_label)
            return "unknown file type " + std::to_string(member.file_type);
        if (member.garbled() && password_.empty())
            return "garbled: give the password with -g";
        if (member.garbled() && archive_.archive().encryption_version > 1)
            return "encrypted by an encryption module, which kovpack does not run: use the self-extractor";
        return "";
    }

    void handle(const MemberHeader &member)
    {
        // A part that carries on a member from the volume before.
        if (member.continuation()) {
            if (!carried_ || carried_->name != member.name || carried_->written != member.extended_position) {
                say(progress_.get(), printed(member.name) + ": a part of a member whose beginning was not read; skipped");
                ++tally_.skipped;
                archive_.skip();
                return;
            }
        } else if (carried_) {
            say(progress_.get(), printed(carried_->name) + ": its next part is missing" + not_kept());
            carried_.reset();
            ++tally_.failed;
        }
        std::string refused = refusal(member);
        if (!refused.empty()) {
            say(progress_.get(), printed(member.name) + ": " + refused + "; skipped");
            ++tally_.skipped;
            carried_.reset();
            archive_.skip();
            return;
        }
        if (member.file_type == type_volume_label) {
            archive_.skip();
            return;
        }
        if (extracting_ && member.is_link && !carried_) {
            take_link(member);
            return;
        }
        std::unique_ptr<OpenMember> open = std::move(carried_);
        if (!open && !(open = extracting_ ? start_output(member) : start_test(member))) {
            archive_.skip();
            return;
        }
        if (!read_part(member, *open))
            return;
        if (member.continues()) {
            carried_ = std::move(open);
            return;
        }
        finish(*open);
    }

    // A link waits for the end, once it is known to stay inside the target.
    void take_link(const MemberHeader &member)
    {
        archive_.skip();
        std::string relative;
        std::vector<std::string> parts = target_parts(member.name, relative);
        std::string shown;
        for (const std::string &part : parts)
            shown += (shown.empty() ? "" : "/") + part;
        if (parts.empty() || !link_stays_inside(shown.c_str(), member.link_target.c_str())) {
            say(progress_.get(), member.name + ": a link to " + member.link_target +
                                     ", which leaves the folder (or is absolute); not made");
            ++tally_.failed;
            return;
        }
        links_.push_back({member.name, parts, member.link_target});
    }

    // The links, after every file: each replaces a file or a link standing at its
    // place, never a folder, and no link is followed on the way to it.
    void make_links()
    {
        for (const PendingLink &link : links_) {
            std::string shown;
            for (const std::string &part : link.parts)
                shown += (shown.empty() ? "" : "/") + part;
            int folder = -1;
            try {
                folder = target_.enter(link.parts, link.parts.size() - 1);
            } catch (const std::runtime_error &failure) {
                say(nullptr, shown + ": " + failure.what() + "; the link " + link.name + " not made");
                ++tally_.failed;
                continue;
            }
            const char *leaf = link.parts.back().c_str();
            struct stat existing;
            bool made = false;
            if (fstatat(folder, leaf, &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
                ((S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode)) && unlinkat(folder, leaf, 0) == 0))
                made = symlinkat(link.target.c_str(), folder, leaf) == 0;
            ::close(folder);
            if (!made) {
                say(nullptr, shown + ": exists and is not a file or a link, or cannot be made; the link " + link.name +
                                 " not made");
                ++tally_.failed;
                continue;
            }
            ++tally_.done;
            if (!quiet_)
                std::printf("Linking %s -> %s  OK\n", printed(link.name).c_str(), printed(link.target).c_str());
        }
    }

    std::unique_ptr<OpenMember> start_test(const MemberHeader &member)
    {
        auto open = std::make_unique<OpenMember>();
        open->name = member.name;
        return open;
    }

    std::unique_ptr<OpenMember> start_output(const MemberHeader &member)
    {
        std::string relative;
        std::vector<std::string> parts = target_parts(member.name, relative);
        if (parts.empty()) {
            say(progress_.get(), "\"" + printed(member.name) + "\": a name that leaves nothing below the folder; skipped");
            ++tally_.skipped;
            return nullptr;
        }
        std::string shown = parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
            shown += "/" + parts[i];
        shown = printed(shown);
        if (relative != member.name) {
            say(progress_.get(), printed(member.name) + ": stored with a drive, an absolute path or \"..\": written as " + shown);
            ++tally_.warnings;
        }
        auto open = std::make_unique<OpenMember>();
        open->name = member.name;
        open->parts = parts;
        open->stamp = member.stamp;
        open->attributes = member.file_attributes;
        open->has_mode = member.has_mode;
        open->mode = member.mode;
        bool directory = member.file_type == type_directory;
        try {
            open->folder = target_.enter(parts, directory ? parts.size() : parts.size() - 1);
            if (directory) {
                open->file = ".";
                return open;
            }
            open->file = parts.back();
            struct stat existing;
            if (fstatat(open->folder, open->file.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
                throw std::runtime_error(shown + ": exists and is not a file");
            open->output.open_at(open->folder, open->file, shown);
        } catch (const std::runtime_error &failure) {
            std::string problem = failure.what();
            if (problem.rfind(shown, 0) != 0 && problem.rfind("can't write", 0) != 0)
                problem = shown + ": " + problem;
            say(progress_.get(), problem + "; " + printed(member.name) + " skipped");
            ++tally_.failed;
            return nullptr;
        }
        return open;
    }

    // Decodes one part into the member; false (after the message) when it failed.
    bool read_part(const MemberHeader &member, OpenMember &out)
    {
        header_host_ = member.host_os;
        out.volumes.push_back(volume_);
        out.compressed += member.compressed_size;
        out.method = member.method;
        out.crc = member.file_crc;
        bool text_from_elsewhere = member.file_type == type_text && !dos_like_host(member.host_os);
        bool writes = extracting_ && member.file_type != type_directory;
        std::string write_error;
        auto write = [&](const uint8_t *bytes, size_t count) {
            out.written += count;
            if (!writes)
                return true;
            // The core's decoder calls this: a failure goes back as false, not thrown
            // through it, so that it still passes over the member's data.
            try {
                if (text_from_elsewhere) {
                    std::vector<uint8_t> seven_bit(bytes, bytes + count);
                    for (uint8_t &c : seven_bit)
                        c &= 0x7F;
                    out.output.write(seven_bit.data(), count);
                } else {
                    out.output.write(bytes, count);
                }
            } catch (const std::runtime_error &failure) {
                write_error = failure.what();
                return false;
            }
            return true;
        };
        DecodeVerdict verdict =
            archive_.decode(write, [this](uint64_t) { progress_->update(archive_.position()); }, password_);
        if (verdict == DecodeVerdict::ok)
            return true;
        if (verdict == DecodeVerdict::write_failed)
            say(progress_.get(), write_error + "; " + printed(member.name) + " not kept");
        else
            say(progress_.get(), printed(member.name) + ": " + problem_text(member, verdict) + not_kept());
        ++tally_.failed;
        carried_.reset();
        return false;
    }

    static const char *problem_text(const MemberHeader &member, DecodeVerdict verdict)
    {
        switch (verdict) {
        case DecodeVerdict::crc_error:
            return member.garbled() ? "CRC error (damaged, or a wrong password)" : "CRC error (damaged)";
        case DecodeVerdict::bad_data:
            return member.garbled() ? "bad data (damaged, or a wrong password)" : "bad data (damaged)";
        case DecodeVerdict::short_data:
            return "the file ends inside its data";
        case DecodeVerdict::write_failed:
            return "could not be written";
        case DecodeVerdict::ok:
            break;
        }
        return "";
    }

    std::string not_kept() const { return extracting_ ? "; not kept" : ""; }

    void finish(OpenMember &out)
    {
        if (extracting_ && out.file != ".") {
            bool read_only = (out.attributes & 0x01) != 0 && dos_like_host(header_host_);
            unsigned mode = out.has_mode ? out.mode & ~process_umask() : read_only ? 0444 : 0644;
            try {
                out.output.commit(mode);
            } catch (const std::runtime_error &failure) {
                say(progress_.get(), failure.what());
                ++tally_.failed;
                return;
            }
        }
        if (extracting_) {
            // A folder's stamp changes with every file made in it, and its mode may
            // forbid making them: folders get both last.
            if (out.file == ".") {
                folder_stamps_.push_back({out.parts, out.stamp});
                if (out.has_mode)
                    folder_modes_.push_back({out.parts, out.mode});
            } else {
                set_stamp(out.folder, out.file, out.stamp);
            }
        }
        ++tally_.done;
        if (quiet_)
            return;
        std::printf("%s %s  OK\n", extracting_ ? "Extracting" : "Testing", printed(out.name).c_str());
        if (verbose_)
            print_details(out);
    }

    void print_details(const OpenMember &out) const
    {
        std::printf("  %" PRIu64 " bytes from %" PRIu64 ", method %u", out.written, out.compressed,
                    unsigned(out.method));
        if (out.volumes.size() == 1) {
            std::printf(", CRC-32 %08" PRIX32 "\n", out.crc);
            return;
        }
        std::printf(", in %zu parts:", out.volumes.size());
        for (size_t i = 0; i < out.volumes.size(); ++i)
            std::printf("%s %s", i == 0 ? "" : ",", out.volumes[i].c_str());
        std::printf("\n");
    }

    void set_folder_modes_and_stamps()
    {
        for (const auto &[parts, mode] : folder_modes_) {
            try {
                int folder = target_.enter(parts, parts.size());
                fchmodat(folder, ".", mode & ~process_umask(), 0);
                ::close(folder);
            } catch (const std::runtime_error &) {
                // as for the stamps below
            }
        }
        for (const auto &[parts, stamp] : folder_stamps_) {
            try {
                int folder = target_.enter(parts, parts.size());
                set_stamp(folder, ".", stamp);
                ::close(folder);
            } catch (const std::runtime_error &) {
                // a folder replaced since it was made keeps the stamp it has
            }
        }
    }

    // One line for the whole file or set: how many members, how many failed.
    void print_summary() const
    {
        bool clean = tally_.failed == 0 && tally_.skipped == 0 && tally_.errors == 0;
        if (quiet_ && clean)
            return;
        std::printf("%" PRIu64 " member(s) %s", extracting_ ? tally_.done : tally_.done + tally_.failed,
                    extracting_ ? "extracted" : "tested");
        if (clean)
            std::printf(", all OK");
        if (tally_.failed)
            std::printf(", %" PRIu64 " failed", tally_.failed);
        if (tally_.skipped)
            std::printf(", %" PRIu64 " skipped", tally_.skipped);
        if (tally_.errors)
            std::printf(", the rest not read");
        std::printf("\n");
        std::fflush(stdout);
    }

    bool extracting_;
    bool quiet_;
    bool verbose_;
    std::string password_;
    std::string path_;
    std::string directory_;
    std::string volume_;  // the file being read
    CoreArchive archive_;
    TargetFolder target_;
    struct PendingLink {
        std::string name;
        std::vector<std::string> parts;
        std::string target;
    };
    std::vector<PendingLink> links_;
    std::vector<std::pair<std::vector<std::string>, uint16_t>> folder_modes_;
    Tally tally_;
    std::unique_ptr<ProgressLine> progress_;
    std::unique_ptr<OpenMember> carried_;
    std::vector<std::pair<std::vector<std::string>, uint32_t>> folder_stamps_;
    uint8_t header_host_ = 0;
};

}  // namespace

Outcome run_test(const ParsedCommand &command) { return Reader(command, false).run(); }
Outcome run_extract(const ParsedCommand &command) { return Reader(command, true).run(); }

}  // namespace kov
