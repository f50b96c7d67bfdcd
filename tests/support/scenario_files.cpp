// scenario_files.cpp -- laying out and checking a scenario's work folder.
#include "scenario_files.h"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "dos/host/host_stamps.h"
#include "host_run.h"
#include "seal.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Builds the folder a scenario runs in and afterwards compares what the run left there with what
// was expected. prepare_work_folder puts stub, padding and archive together in memory, seals them
// if asked, writes SFX.EXE and then adds the display program and the setup files. After the run,
// check_scenario_files goes through the expected files. Both must get the same FileRules, which
// turn scenario paths into names on disk and switch off checks the target cannot meet. An EXPECT
// records a failure and goes on, while an ASSERT also leaves the function.
uint32_t stamp_of_file(const fs::path &path)
{
    struct stat info;
    stat(path.c_str(), &info);
    struct tm local;
    localtime_r(&info.st_mtime, &local);
    return kov::dos_stamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

bool is_absolute(const std::string &path) { return !path.empty() && path[0] == '/'; }

void check_exact_tree(const Scenario &s, const fs::path &sandbox, const fs::path &work, const FileRules &rules)
{
    std::set<fs::path> allowed{work / "SFX.EXE"};
    if (!s.display_program.empty())
        allowed.insert(work / rules.on_disk(s.display_program));
    for (const SetupFile &f : s.setup)
        allowed.insert(work / rules.on_disk(f.path));
    for (const ExpectedFile &f : s.files)
        if (!f.absent && !is_absolute(f.path))
            allowed.insert(work / rules.on_disk(f.path));
    for (const auto &entry : fs::directory_iterator(sandbox))
        EXPECT_EQ(entry.path(), work) << "written beside the work folder: " << entry.path();
    for (const auto &entry : fs::recursive_directory_iterator(work)) {
        bool known = allowed.count(entry.path()) > 0;
        // A folder is known when an allowed path lies below it. The added "/" keeps a folder "su"
        // from passing because of "sub/a.txt", and rfind from position 0 matches at the start
        // only.
        for (const fs::path &file : allowed)
            known = known || (entry.is_directory() && file.string().rfind(entry.path().string() + "/", 0) == 0);
        EXPECT_TRUE(known) << "unexpected file " << entry.path();
    }
}

// Seals the self-extractor, then changes the byte the scenario names.
void seal_sfx(const Scenario &s, std::string &sfx, size_t archive_start)
{
    Bytes file(sfx.begin(), sfx.end());
    size_t envelope = kov::seal_file(file, archive_start, *s.seal_text);
    if (s.changed_byte) {
        const ChangedByte &change = *s.changed_byte;
        size_t base = change.part == SealedPart::stub ? 0 : change.part == SealedPart::archive ? archive_start : envelope;
        // The sum is signed so that an offset may point before its part: with the archive at 8192,
        // -1 changes byte 8191, the stub's last. at() throws when the result lies outside the
        // file.
        file.at(size_t(int64_t(base) + change.offset)) ^= change.mask;
    }
    sfx.assign(file.begin(), file.end());
}

}  // namespace

time_t time_of_stamp(uint32_t stamp) { return time_of_dos_stamp(stamp); }

uint32_t process_umask()
{
    // The mask can only be read by setting it, so it is 0 for a moment and then put back. A file
    // created by another thread in between would escape the mask.
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::string as_string(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// Expects plain LF line ends: a CR LF in the text would become CR CR LF.
std::string with_crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Where an ELF image ends: the larger of its section table's end and its segments' ends.
size_t elf_image_end(const std::string &image)
{
    // Puts little-endian values together byte by byte: 34 12 gives 0x1234. The uint8_t cast keeps
    // bytes from 0x80 up from being sign-extended.
    auto u16 = [&](size_t at) { return size_t(uint8_t(image[at])) | size_t(uint8_t(image[at + 1])) << 8; };
    auto u64 = [&](size_t at) { return u16(at) | u16(at + 2) << 16 | u16(at + 4) << 32 | u16(at + 6) << 48; };
    // The offsets are those of the 64-bit ELF header: the section table's place plus entry size
    // times entry count. The loop does the same with the program headers, taking each segment's
    // file offset and file size.
    size_t end = u64(0x28) + u16(0x3A) * u16(0x3C);
    for (size_t i = 0; i < u16(0x38); ++i) {
        size_t entry = u64(0x20) + i * u16(0x36);
        end = std::max(end, u64(entry + 8) + u64(entry + 32));
    }
    return end;
}

void prepare_work_folder(const Scenario &s, const fs::path &work, std::string stub, const FileRules &rules)
{
    fs::create_directories(work);
    if (!s.no_stub) {
        // Rounds up to whole blocks: 5000 bytes become (5000 + 4095) / 4096 = 2 blocks, 8192
        // bytes, while 4096 stay 4096.
        stub.resize((stub.size() + stub_alignment - 1) / stub_alignment * stub_alignment, '\0');
        if (s.archive_past_bound_origin) {
            // The literal is split because the E would otherwise be read as a further hex digit of
            // \x7F.
            size_t origin = stub.compare(0, 4, "\x7F" "ELF") == 0 ? elf_image_end(stub) : 0;
            size_t start = origin + *s.archive_past_bound_origin;
            EXPECT_GE(start, stub.size()) << "the archive cannot start inside the stub";
            // The EXPECT above does not stop the function, so max keeps a start that is too small
            // from cutting off the stub.
            stub.resize(std::max(start, stub.size()), '\0');
        }
        size_t archive_start = stub.size();
        stub += as_string(s.archive);
        if (s.seal_text)
            seal_sfx(s, stub, archive_start);
    }
    std::string sfx = (work / "SFX.EXE").string();
    write_binary_file(sfx, stub);
    chmod(sfx.c_str(), 0755);
    if (!s.display_program.empty()) {
        std::string program = read_text_file(rules.display_program);
        ASSERT_FALSE(program.empty()) << "no display program at " << rules.display_program;
        fs::path path = work / rules.on_disk(s.display_program);
        write_binary_file(path.string(), program);
        chmod(path.c_str(), 0755);
    }
    for (const SetupFile &f : s.setup) {
        fs::path path = work / rules.on_disk(f.path);
        if (f.directory) {
            fs::create_directories(path);
        } else {
            fs::create_directories(path.parent_path());
            write_binary_file(path.string(), as_string(f.content));
        }
        // Stamped after writing, which sets the time itself. Creating something in a folder
        // changes that folder's time too, so a stamped folder belongs after its contents in the
        // setup list.
        if (f.stamp) {
            struct utimbuf times{time_of_stamp(*f.stamp), time_of_stamp(*f.stamp)};
            utime(path.c_str(), &times);
        }
        // Comes last, and a read-only folder should also follow its files in the list: without
        // write bits an ordinary user can create nothing in it.
        if (f.read_only && rules.attributes)
            chmod(path.c_str(), f.directory ? 0555 : 0444);
    }
}

namespace {

uint32_t permissions_of(const fs::path &path)
{
    struct stat info;
    // The value for a failed stat is above 07777, so it equals no expected mode and the comparison
    // fails.
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFFFFFu;
}

}  // namespace

void check_scenario_files(const Scenario &s, const fs::path &sandbox, const fs::path &work, const FileRules &rules)
{
    if (s.exact_tree)
        check_exact_tree(s, sandbox, work, rules);
    for (const ExpectedFile &f : s.files) {
        if (is_absolute(f.path) && !rules.host_checks)
            continue;
        fs::path path = is_absolute(f.path) ? fs::path(f.path) : work / rules.on_disk(f.path);
        if (f.absent) {
            // symlink_status does not follow links, so a dangling link still counts as existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << f.path << " should not exist";
            continue;
        }
        if (f.link_target && rules.host_checks) {
            ASSERT_TRUE(fs::is_symlink(path)) << f.path << " should be a link";
            EXPECT_EQ(fs::read_symlink(path).string(), *f.link_target) << f.path;
            continue;
        }
        if (f.directory) {
            EXPECT_TRUE(fs::is_directory(path)) << f.path << " should be a folder";
            // The system takes the umask's bits off a requested mode: 0775 under a umask of 022 is
            // expected as 0755.
            if (f.mode && rules.host_checks)
                EXPECT_EQ(permissions_of(path), *f.mode & ~process_umask()) << f.path;
            continue;
        }
        ASSERT_TRUE(fs::is_regular_file(path)) << f.path << " should exist as " << path;
        if (f.content) {
            std::string content = as_string(*f.content);
            if (f.placeholders)
                content = replace_all(replace_all(content, "@SFX@", rules.shown_sfx), "@DIR@", rules.shown_dir);
            // Placeholders are filled in before the line ends are converted, so the comparison is
            // with the final bytes.
            EXPECT_EQ(read_text_file(path.string()), f.text && rules.text_with_crlf ? with_crlf(content) : content)
                << f.path;
        }
        if (!rules.attributes)
            continue;
        // Comparing as text makes a failure show readable dates instead of packed numbers.
        if (f.stamp)
            EXPECT_EQ(stamp_text(stamp_of_file(path)), stamp_text(*f.stamp)) << f.path;
        if (f.read_only) {
            struct stat info;
            stat(path.c_str(), &info);
            EXPECT_EQ((info.st_mode & S_IWUSR) == 0, *f.read_only) << f.path;
        }
        if (f.mode && rules.host_checks)
            EXPECT_EQ(permissions_of(path), *f.mode & ~process_umask()) << f.path;
    }
}

}  // namespace e2e
