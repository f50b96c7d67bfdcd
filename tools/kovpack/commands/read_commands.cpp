// read_commands.cpp -- kovpack list, test and extract: archives and self-extractors
// of every stub, read through the core (core_reader), a volume set followed file
// by file. Extraction keeps to the stubs' rules: every name made relative by the
// core's own rule, folders entered without following links, each member written to
// a temporary and renamed only once its CRC-32 is right.
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>

#include "archive/archive_format.h"
#include "archive/stamp.h"
#include "atomic_output.h"
#include "core_reader.h"
#include "dos/stream.h"
#include "extract/list_fields.h"
#include "extract/names.h"
#include "password_input.h"
#include "progress_line.h"
#include "volume_split.h"

namespace kov {

// Carries out list, test and extract over one archive file or a chain of volumes. VolumeWalk opens
// one volume after another into the same CoreArchive, and a loop takes the member headers from it.
// list prints the headers and skips the data; Reader serves the other two commands and sends
// members through handle to test or extract, which decode them through a callback. A member that
// runs over the end of a volume waits in carried_ until its next part comes. Reader counts
// problems in a Tally, which decides its exit code.
const CommandInfo list_info = {
    "list",
    "FILE",
    "Lists an archive, a self-extractor (of any stub) or a volume set.",
    {{'v', "verbose", nullptr, "also host, attributes, ratio, flags and comments"}},
    1,
    1,
};

// Reader looks its options up by these long names, so a renamed option must be renamed there too.
// There is no "directory" here: Reader then holds its default ".", which a test run does not open.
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
    "reported and not kept; existing files are replaced.",
    {
        {'C', "directory", "DIR", "extract below DIR (it must exist)"},
        {'g', "password", "PASSWORD", "the password of garbled members (-: ask for it)"},
        {'q', "quiet", nullptr, "no progress line"},
    },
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

// What a member read or extracted came to.
struct Tally {
    unsigned members = 0;
    unsigned warnings = 0;
    unsigned errors = 0;
    int exit_code() const { return errors ? exit_error : warnings ? exit_warnings : exit_done; }
};

// Messages on standard error; the progress line is taken away first.
void say(ProgressLine *progress, const std::string &text)
{
    // finish is final for a ProgressLine, so after the first message about a volume no progress is
    // drawn until read_volume makes a new line for the next one.
    if (progress != nullptr)
        progress->finish();
    std::cout.flush();
    std::cerr << "kovpack: " << text << "\n";
}

// Opens each volume of a set in turn, as long as the last one says another follows.
class VolumeWalk {
public:
    explicit VolumeWalk(const std::string &path) : name_(path) {}
    // Opens the first or the next volume; false at the end of the set (error set when
    // a volume is missing or damaged).
    bool next(CoreArchive &archive, std::string &error)
    {
        // more_volumes is asked of the volume still open from the last call, so this must come
        // before open replaces it. number_ is 0 only before the first call, when name_ is already
        // the right file.
        if (number_ > 0) {
            if (!archive.archive().more_volumes())
                return false;
            // name_ moves on even if the open below fails, so the error names the volume that was
            // wanted. The end of the set returns false without touching error; callers tell the
            // two cases apart by whether error is empty.
            name_ = next_volume_name(name_);
        }
        ++number_;
        if (!archive.open(name_, error)) {
            if (number_ > 1)
                error = "the set continues in " + name_ + ": " + error;
            return false;
        }
        return true;
    }
    unsigned number() const { return number_; }
    const std::string &name() const { return name_; }

private:
    std::string name_;
    unsigned number_ = 0;
};

// --- list ---

int list(const ParsedCommand &command)
{
    bool verbose = command.has("verbose");
    CoreArchive archive;
    // operands[0] is read without a check here and in Reader, so the parsed command must carry at
    // least one operand.
    VolumeWalk walk(command.operands[0]);
    std::string error;
    Tally tally;
    while (walk.next(archive, error)) {
        const ArchiveHeader &main = archive.archive();
        if (walk.number() > 1)
            std::printf("\nvolume %u: %s\n", walk.number(), walk.name().c_str());
        std::printf("archive at offset %lu, created %s, encryption version %u%s%s%s\n", (unsigned long)main.offset,
                    stamp_text(main.created).c_str(), unsigned(main.encryption_version),
                    main.secured() ? ", secured" : "", main.more_volumes() ? ", continues in another volume" : "",
                    main.alternate_names() ? ", short and long names" : "");
        if (verbose && !main.comment.empty())
            std::printf("comment:\n%s%s", main.comment.c_str(), main.comment.back() == '\n' ? "" : "\n");
        if (verbose)
            std::printf("%-32s %10s %10s %5s %6s %4s %-8s %-19s %-8s %4s\n", "name", "original", "compressed",
                        "ratio", "method", "type", "crc", "stamp", "host", "attr");
        else
            std::printf("%-32s %10s %10s %6s %4s %-8s %-19s\n", "name", "original", "compressed", "method", "type",
                        "crc", "stamp");
        unsigned count = 0;
        MemberHeader member;
        while (archive.next(member, error)) {
            if (verbose) {
                // The ratio comes in thousandths and is printed as whole and fraction: 457 shows
                // as 0.457, and 1050 as 1.050. The %03u keeps the leading zeros of the fraction.
                uint16_t ratio = ratio_permille(int32_t(member.compressed_size), int32_t(member.original_size));
                char attributes[5] = "    ";
                // Attributes are decoded only for hosts that use the DOS kind; for others the four
                // blanks stay, which keeps the column width.
                if (dos_like_host(member.host_os))
                    attribute_string(member.file_attributes, attributes);
                std::printf("%-32s %10lu %10lu %u.%03u %6u %4u %08lX %s %-8s %4s%s\n", member.name.c_str(),
                            (unsigned long)member.original_size, (unsigned long)member.compressed_size,
                            unsigned(ratio / 1000), unsigned(ratio % 1000), unsigned(member.method),
                            unsigned(member.file_type), (unsigned long)member.file_crc,
                            stamp_text(member.stamp).c_str(), host_os_name(member.host_os), attributes,
                            member.garbled() ? " garbled" : "");
                if (member.name != member.short_name)
                    std::printf("  short name %s\n", member.short_name.c_str());
                if (!member.comment.empty())
                    std::printf("  comment: %s\n", member.comment.c_str());
            } else {
                std::printf("%-32s %10lu %10lu %6u %4u %08lX %s%s\n", member.name.c_str(),
                            (unsigned long)member.original_size, (unsigned long)member.compressed_size,
                            unsigned(member.method), unsigned(member.file_type), (unsigned long)member.file_crc,
                            stamp_text(member.stamp).c_str(), member.garbled() ? " garbled" : "");
            }
            if (member.continuation())
                std::printf("  continued at position %lu\n", (unsigned long)member.extended_position);
            if (member.continues())
                std::printf("  continues in the next volume\n");
            // Listing needs no data, so the member's data is passed over undecoded before the next
            // header is asked for.
            archive.skip();
            ++count;
        }
        std::printf("%u member(s)\n", count);
        // next also returns false on a damaged header. Stopping here keeps that error from being
        // lost in a move to another volume; the members listed so far and their count are still
        // printed.
        if (!error.empty())
            break;
    }
    std::fflush(stdout);
    if (!error.empty()) {
        say(nullptr, error);
        return exit_error;
    }
    return exit_done;
}

// --- test and extract ---

// Folders below the target, entered one part at a time without following a link.
class TargetFolder {
public:
    bool open(const std::string &path, std::string &error)
    {
        root_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root_ < 0)
            error = "can't use " + path + " as the folder to extract to: " + std::strerror(errno);
        return root_ >= 0;
    }
    ~TargetFolder()
    {
        if (root_ >= 0)
            ::close(root_);
    }
    // The folder holding parts[0..count), made where missing; -1 with error set.
    int enter(const std::vector<std::string> &parts, size_t count, std::string &error) const
    {
        // The walk starts from a duplicate because the loop closes each folder once it has the one
        // below it; root_ itself must stay open for later members. With count 0 the duplicate is
        // the result. The caller owns the descriptor returned and must close it.
        int folder = dup(root_);
        for (size_t i = 0; i < count && folder >= 0; ++i) {
            int next = openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A folder is made only when the open says it does not exist. The second open uses
            // O_NOFOLLOW again, so a link put there in between is refused too. If mkdirat fails,
            // errno is its own and goes into the message below.
            if (next < 0 && errno == ENOENT && mkdirat(folder, parts[i].c_str(), 0755) == 0)
                next = openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The message is built before the close that follows, since close may change errno.
            if (next < 0)
                error = parts[i] + (errno == ELOOP || errno == ENOTDIR ? ": a link or a file stands where a folder should"
                                                                      : std::string(": ") + std::strerror(errno));
            ::close(folder);
            folder = next;
        }
        return folder;
    }

private:
    int root_ = -1;
};

// A DOS date-time as the file system's time, read as local time.
time_t time_of_stamp(uint32_t stamp)
{
    struct tm parts = {};
    parts.tm_year = int((stamp >> 25) & 0x7F) + 80;
    parts.tm_mon = int((stamp >> 21) & 0x0F) - 1;
    parts.tm_mday = int((stamp >> 16) & 0x1F);
    parts.tm_hour = int((stamp >> 11) & 0x1F);
    parts.tm_min = int((stamp >> 5) & 0x3F);
    parts.tm_sec = int(stamp & 0x1F) * 2;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    parts.tm_isdst = -1;
    return mktime(&parts);
}

void set_stamp(int folder, const std::string &name, uint32_t stamp)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_of_stamp(stamp);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // The result is ignored: a stamp that can't be set does not make the member fail. The name "."
    // stamps the folder itself, and a link would be stamped rather than what it points to.
    utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The member's path below the target, by the core's rule, as its parts.
std::vector<std::string> target_parts(const std::string &name, std::string &relative)
{
    std::vector<char> out(name.size() + 1);
    // The size is passed in 16 bits, so it is capped first; a buffer of 65536 bytes would
    // otherwise be announced as 0.
    strip_path_prefix(name.c_str(), out.data(), uint16_t(std::min<size_t>(out.size(), 0xFFFF)));
    relative = out.data();
    std::vector<std::string> parts;
    std::string part;
    // Empty and "." parts vanish: with / as the separator, a//b/./c gives a, b and c. Nothing else
    // is dropped here, so the treatment of ".." rests on strip_path_prefix. The result may be
    // empty, which start_output checks before it uses parts[0].
    for (char c : relative) {
        if (is_separator(c)) {
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty() && part != ".")
        parts.push_back(part);
    return parts;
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
    ~OpenMember()
    {
        output.discard();  // the temporary goes while its folder is still open
        if (folder >= 0)
            ::close(folder);
    }
};

// Runs both test and extract, told apart by extracting_. Each member taken from the archive must
// have its data either skipped or handed to decode, and the paths through handle keep to that. One
// object is meant for one run, since the tally, the carried member and the folder stamps are not
// reset.
class Reader {
public:
    Reader(const ParsedCommand &command, bool extracting)
        : extracting_(extracting), quiet_(command.has("quiet")), password_(command.value("password")),
          path_(command.operands[0]), directory_(command.value("directory", "."))
    {
    }

    int run()
    {
        std::string error;
        std::optional<std::string> password = resolve_password(password_, "Password: ");
        if (!password)
            return say(nullptr, "no password could be read"), exit_error;
        password_ = *password;
        if (extracting_) {
            // The target folder is opened before the archive, so a wrong DIR ends the run before
            // any member is read.
            if (!target_.open(directory_, error))
                return say(nullptr, error), exit_error;
            install_output_cleanup();
        }
        VolumeWalk walk(path_);
        while (walk.next(archive_, error)) {
            if (!read_volume(walk))
                break;
        }
        progress_.reset();
        if (!error.empty()) {
            say(nullptr, error);
            ++tally_.errors;
        }
        // Reached with a member still waiting when the set ended early, a volume could not be
        // opened or a header was damaged. Its temporary is discarded with it, and it counts as an
        // error of its own beside the one reported above.
        if (carried_) {
            say(nullptr, carried_->name + ": the set ends before the member does; not kept");
            carried_.reset();
            ++tally_.errors;
        }
        // By now no more files will be made, so the stamps hold. The folders are entered again
        // from the target by their parts, because the descriptors used during extraction are
        // closed; one that can't be entered is left unstamped without a message.
        for (const auto &[parts, stamp] : folder_stamps_) {
            int folder = target_.enter(parts, parts.size(), error);
            if (folder >= 0) {
                set_stamp(folder, ".", stamp);
                ::close(folder);
            }
        }
        std::printf("%u member(s) %s%s\n", tally_.members, extracting_ ? "extracted" : "tested",
                    tally_.errors ? ", with errors" : tally_.warnings ? ", with warnings" : ", all OK");
        std::fflush(stdout);
        return tally_.exit_code();
    }

private:
    // One file of the set; false when the run cannot go on.
    bool read_volume(const VolumeWalk &walk)
    {
        const ArchiveHeader &main = archive_.archive();
        // The seal is checked before any member is handled, so a volume that fails it yields no
        // output, and the run stops there.
        if (main.secured() && !check_envelope(walk.name()))
            return false;
        // Total and position both count bytes of the volume file, not decoded bytes, so the
        // percentage starts afresh with each volume.
        progress_ = std::make_unique<ProgressLine>(archive_.file_size(), !quiet_);
        MemberHeader member;
        std::string error;
        while (archive_.next(member, error)) {
            handle(member);
            progress_->update(archive_.position());
        }
        progress_->finish();
        // The error is local and already reported and counted here; run sees only false and its
        // own error stays empty, so it is not reported twice.
        if (!error.empty()) {
            say(progress_.get(), walk.name() + ": " + error);
            ++tally_.errors;
            return false;
        }
        return true;
    }

    bool check_envelope(const std::string &name)
    {
        // Text waiting in the stdio buffer goes out before the check, and the core's own stream is
        // flushed after it, so that output from both keeps its order.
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
            // A part fits only if it has the same stored name and starts where the last one
            // stopped: after 700000 bytes written, its extended_position must be 700000. Otherwise
            // it is skipped, while carried_ stays and is reported when an ordinary member follows
            // or the run ends.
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
            // The refused member may be the next part of the carried one, which then can't be
            // finished either. Without this it would wait on and be reported a second time.
            carried_.reset();
            archive_.skip();
            return;
        }
        // A volume label has no file to write or test; it is passed over without a message and is
        // not counted.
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
        // Takes over the carried member, if any, and leaves carried_ empty; handle has already
        // checked that this part belongs to it. It goes back only if this part is good and another
        // follows, so a failure drops it.
        std::unique_ptr<OpenMember> open = std::move(carried_);
        if (!open) {
            open = std::make_unique<OpenMember>();
            open->name = member.name;
        }
        OpenMember &part = *open;
        // The decoded bytes are thrown away, but their count is needed: handle compares it with
        // the position of the next part.
        DecodeVerdict verdict = decode(member, [&part](const uint8_t *, size_t count) {
            part.written += count;
            return true;
        });
        if (!report(member, verdict))
            return;
        // Only the last part prints OK and counts, so a member spread over three volumes is one
        // member in the tally.
        if (member.continues()) {
            carried_ = std::move(open);
            return;
        }
        std::printf("Testing %s  OK\n", member.name.c_str());
        ++tally_.members;
    }

    void extract(const MemberHeader &member)
    {
        std::unique_ptr<OpenMember> open = std::move(carried_);
        // start_output runs for a first part only; a later part goes on writing to the same
        // temporary. When it returns null it has reported why, and only the data is left to skip.
        if (!open && !(open = start_output(member))) {
            archive_.skip();
            return;
        }
        // Text from hosts that are not DOS-like is cut to seven bits, so 0xE9 is written as 0x69.
        // The bytes arrive const, hence the copy; the length does not change, so written still
        // matches the positions of later parts.
        bool text_from_elsewhere = member.file_type == type_text && !dos_like_host(member.host_os);
        std::string write_error;
        OpenMember &out = *open;
        DecodeVerdict verdict = decode(member, [&](const uint8_t *bytes, size_t count) {
            if (member.file_type == type_directory)
                return true;
            bool written;
            if (text_from_elsewhere) {
                std::vector<uint8_t> seven_bit(bytes, bytes + count);
                for (uint8_t &c : seven_bit)
                    c &= 0x7F;
                written = out.output.write(seven_bit.data(), count, write_error);
            } else {
                written = out.output.write(bytes, count, write_error);
            }
            out.written += count;
            return written;
        });
        // Handled apart from report because write_error holds the actual reason. Returning
        // destroys the OpenMember and with it the temporary.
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

    // Works out where a first part goes and opens its output. Null means a message was given and a
    // warning or error counted, but the member's data is still unread: the caller must skip it.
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
        // The stripped name is compared, not the split parts, so empty or "." parts lost in
        // splitting alone bring no warning. The member is still extracted, under the changed path.
        if (relative != member.name) {
            say(progress_.get(), member.name + ": stored with a drive, an absolute path or \"..\": written as " + shown);
            ++tally_.warnings;
        }
        auto open = std::make_unique<OpenMember>();
        open->name = member.name;
        open->parts = parts;
        open->stamp = member.stamp;
        open->attributes = member.file_attributes;
        std::string error;
        bool directory = member.file_type == type_directory;
        // For a file the last part is its name, so only the parts before it are entered:
        // docs/a/readme.txt enters docs and a. A directory member enters all its parts, and that
        // alone creates it.
        open->folder = target_.enter(parts, directory ? parts.size() : parts.size() - 1, error);
        if (open->folder < 0) {
            say(progress_.get(), shown + ": " + error + "; " + member.name + " skipped");
            ++tally_.errors;
            return nullptr;
        }
        if (directory) {
            // "." marks a folder: output stays unopened, and finish_output skips the commit and
            // puts off the stamp.
            open->file = ".";
            return open;
        }
        open->file = parts.back();
        struct stat existing;
        // A regular file or a link in the way may be replaced; a folder, device or the like is
        // refused before a temporary is made. The link is looked at itself, not its target.
        if (fstatat(open->folder, open->file.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
            say(progress_.get(), shown + ": exists and is not a file; " + member.name + " skipped");
            ++tally_.errors;
            return nullptr;
        }
        if (!open->output.open_at(open->folder, open->file, shown, error)) {
            say(progress_.get(), error + "; " + member.name + " skipped");
            ++tally_.errors;
            return nullptr;
        }
        return open;
    }

    void finish_output(OpenMember &out)
    {
        std::string error;
        if (out.file != ".") {
            // Bit 0x01 is taken as read-only only when the host is DOS-like. header_host_ was set
            // by the decode just before this call, so finish_output must follow the decode of the
            // same member.
            bool read_only = (out.attributes & 0x01) != 0 && dos_like_host(header_host_);
            // The commit comes before the stamp, since set_stamp works on the final name. If it
            // fails, the member is neither stamped nor counted.
            if (!out.output.commit(read_only ? 0444 : 0644, error)) {
                say(progress_.get(), error);
                ++tally_.errors;
                return;
            }
        }
        // A folder's stamp changes with every file made in it: folders are stamped last.
        if (out.file == ".")
            folder_stamps_.push_back({out.parts, out.stamp});
        else
            set_stamp(out.folder, out.file, out.stamp);
        std::printf("Extracting %s  OK\n", out.name.c_str());
        ++tally_.members;
    }

    // Both commands decode through here. write receives the decoded bytes in pieces and returns
    // false to stop. The progress callback ignores its argument and asks for the position in the
    // file, the same measure as the line's total.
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
    Tally tally_;
    // Null until the first volume is read, so messages before that pass no line to say.
    std::unique_ptr<ProgressLine> progress_;
    // Set only by a good part that says it continues; the first member of the next volume is
    // expected to take it up.
    std::unique_ptr<OpenMember> carried_;
    // The parts of each extracted directory member with its stamp, kept for the end of run.
    // Folders made only to hold a file are not in it and keep the current time.
    std::vector<std::pair<std::vector<std::string>, uint32_t>> folder_stamps_;
    uint8_t header_host_ = 0;
};

}  // namespace

int run_list(const ParsedCommand &command) { return list(command); }
int run_test(const ParsedCommand &command) { return Reader(command, false).run(); }
int run_extract(const ParsedCommand &command) { return Reader(command, true).run(); }

}  // namespace kov
