// member_reader.cpp -- kovpack test and extract: archives and self-extractors of
// every stub, read through the core (core_reader), a volume set followed file by
// file. Extraction keeps to the stubs' rules: every name made relative by the core's
// own rule, folders entered without following links, each member written to a
// temporary and renamed only once its CRC-32 is right.
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
        {'q', "quiet", nullptr, "no progress line"},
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
        {'C', "directory", "DIR", "extract below DIR (it must exist)"},
        {'g', "password", "PASSWORD", "the password of garbled members (-: ask for it)"},
        {'q', "quiet", nullptr, "no progress line"},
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

// What a member read or extracted came to.
struct Tally {
    unsigned members = 0;
    unsigned warnings = 0;
    unsigned errors = 0;
    Outcome outcome() const { return errors ? Outcome::errors : warnings ? Outcome::warnings : Outcome::done; }
};

// Messages on standard error; the progress line is taken away first.
void say(ProgressLine *progress, const std::string &text)
{
    if (progress != nullptr)
        progress->finish();
    std::cout.flush();
    std::cerr << "kovpack: " << text << "\n";
}

// A member being written: its folder and its file, kept open across volumes while
// the member continues in the next one.
struct OpenMember {
    std::string name;
    std::vector<std::string> parts;  // below the target
    int folder = -1;
    std::string file;
    AtomicFile output;
    uint64_t written = 0;
    uint32_t stamp = 0;
    uint16_t attributes = 0;
    bool has_mode = false;
    uint16_t mode = 0;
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
        : extracting_(extracting), quiet_(command.has("quiet")), password_(command.value("password")),
          path_(command.operands[0]), directory_(command.value("directory", "."))
    {
    }

    Outcome run()
    {
        password_ = resolve_password(password_, "Password: ");
        if (extracting_) {
            target_.open(directory_);
            install_output_cleanup();
        }
        VolumeWalk walk(path_);
        try {
            while (walk.next(archive_) && read_volume(walk)) {
            }
        } catch (const std::runtime_error &failure) {
            say(progress_.get(), failure.what());
            ++tally_.errors;
        }
        progress_.reset();
        if (carried_) {
            say(nullptr, carried_->name + ": the set ends before the member does; not kept");
            carried_.reset();
            ++tally_.errors;
        }
        make_links();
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
        std::printf("%u member(s) %s%s\n", tally_.members, extracting_ ? "extracted" : "tested",
                    tally_.errors ? ", with errors" : tally_.warnings ? ", with warnings" : ", all OK");
        std::fflush(stdout);
        return tally_.outcome();
    }

private:
    // One file of the set; false when the run cannot go on (a damaged header record
    // throws, naming the volume).
    bool read_volume(const VolumeWalk &walk)
    {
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
                say(progress_.get(), member.name + ": a part of a member whose beginning was not read; skipped");
                ++tally_.warnings;
                archive_.skip();
                return;
            }
        } else if (carried_) {
            say(progress_.get(), carried_->name + ": its next part is missing; not kept");
            carried_.reset();
            ++tally_.errors;
        }
        std::string refused = refusal(member);
        if (!refused.empty()) {
            say(progress_.get(), member.name + ": " + refused + "; skipped");
            ++tally_.warnings;
            carried_.reset();
            archive_.skip();
            return;
        }
        if (member.file_type == type_volume_label) {
            archive_.skip();
            return;
        }
        if (!extracting_) {
            test(member);
            return;
        }
        extract(member);
    }

    void test(const MemberHeader &member)
    {
        std::unique_ptr<OpenMember> open = std::move(carried_);
        if (!open) {
            open = std::make_unique<OpenMember>();
            open->name = member.name;
        }
        OpenMember &part = *open;
        DecodeVerdict verdict = decode(member, [&part](const uint8_t *, size_t count) {
            part.written += count;
            return true;
        });
        if (!report(member, verdict))
            return;
        if (member.continues()) {
            carried_ = std::move(open);
            return;
        }
        std::printf("Testing %s  OK\n", member.name.c_str());
        ++tally_.members;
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
            ++tally_.errors;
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
                ++tally_.errors;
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
                ++tally_.errors;
                continue;
            }
            std::printf("Linking %s -> %s  OK\n", link.name.c_str(), link.target.c_str());
            ++tally_.members;
        }
    }

    void extract(const MemberHeader &member)
    {
        if (member.is_link && !carried_) {
            take_link(member);
            return;
        }
        std::unique_ptr<OpenMember> open = std::move(carried_);
        if (!open && !(open = start_output(member))) {
            archive_.skip();
            return;
        }
        bool text_from_elsewhere = member.file_type == type_text && !dos_like_host(member.host_os);
        std::string write_error;
        OpenMember &out = *open;
        DecodeVerdict verdict = decode(member, [&](const uint8_t *bytes, size_t count) {
            if (member.file_type == type_directory)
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
            out.written += count;
            return true;
        });
        if (verdict == DecodeVerdict::write_failed) {
            say(progress_.get(), write_error + "; " + member.name + " not kept");
            ++tally_.errors;
            return;
        }
        if (!report(member, verdict))
            return;
        if (member.continues()) {
            carried_ = std::move(open);
            return;
        }
        finish_output(out);
    }

    std::unique_ptr<OpenMember> start_output(const MemberHeader &member)
    {
        std::string relative;
        std::vector<std::string> parts = target_parts(member.name, relative);
        if (parts.empty()) {
            say(progress_.get(), "\"" + member.name + "\": a name that leaves nothing below the folder; skipped");
            ++tally_.warnings;
            return nullptr;
        }
        std::string shown = parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
            shown += "/" + parts[i];
        if (relative != member.name) {
            say(progress_.get(), member.name + ": stored with a drive, an absolute path or \"..\": written as " + shown);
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
        } catch (const std::runtime_error &failure) {
            say(progress_.get(), shown + ": " + failure.what() + "; " + member.name + " skipped");
            ++tally_.errors;
            return nullptr;
        }
        if (directory) {
            open->file = ".";
            return open;
        }
        open->file = parts.back();
        struct stat existing;
        if (fstatat(open->folder, open->file.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
            say(progress_.get(), shown + ": exists and is not a file; " + member.name + " skipped");
            ++tally_.errors;
            return nullptr;
        }
        try {
            open->output.open_at(open->folder, open->file, shown);
        } catch (const std::runtime_error &failure) {
            say(progress_.get(), failure.what() + std::string("; ") + member.name + " skipped");
            ++tally_.errors;
            return nullptr;
        }
        return open;
    }

    void finish_output(OpenMember &out)
    {
        if (out.file != ".") {
            bool read_only = (out.attributes & 0x01) != 0 && dos_like_host(header_host_);
            unsigned mode = out.has_mode ? out.mode & ~process_umask() : read_only ? 0444 : 0644;
            try {
                out.output.commit(mode);
            } catch (const std::runtime_error &failure) {
                say(progress_.get(), failure.what());
                ++tally_.errors;
                return;
            }
        }
        // A folder's stamp changes with every file made in it: folders are stamped last.
        if (out.file == ".")
            folder_stamps_.push_back({out.parts, out.stamp});
        if (out.file == "." && out.has_mode)
            folder_modes_.push_back({out.parts, out.mode});
        else
            set_stamp(out.folder, out.file, out.stamp);
        std::printf("Extracting %s  OK\n", out.name.c_str());
        ++tally_.members;
    }

    DecodeVerdict decode(const MemberHeader &member, const std::function<bool(const uint8_t *, size_t)> &write)
    {
        header_host_ = member.host_os;
        return archive_.decode(write, [this](uint64_t) { progress_->update(archive_.position()); }, password_);
    }

    // False (after the message) when the member is damaged.
    bool report(const MemberHeader &member, DecodeVerdict verdict)
    {
        const char *problem = nullptr;
        switch (verdict) {
        case DecodeVerdict::ok:
            return true;
        case DecodeVerdict::crc_error:
            problem = member.garbled() ? "CRC error (damaged, or a wrong password)" : "CRC error (damaged)";
            break;
        case DecodeVerdict::bad_data:
            problem = member.garbled() ? "bad data (damaged, or a wrong password)" : "bad data (damaged)";
            break;
        case DecodeVerdict::short_data:
            problem = "the file ends inside its data";
            break;
        case DecodeVerdict::write_failed:
            problem = "could not be written";
            break;
        }
        say(progress_.get(), member.name + ": " + problem + (extracting_ ? "; not kept" : ""));
        ++tally_.errors;
        carried_.reset();
        return false;
    }

    bool extracting_;
    bool quiet_;
    std::string password_;
    std::string path_;
    std::string directory_;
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
