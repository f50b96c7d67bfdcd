// create_command.cpp -- kovpack create: files and folders into an archive or a
// self-extractor. Everything is checked before anything is written, and the output
// (every volume of a set) appears whole or not at all.
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>

#include "atomic_output.h"
#include "command_line_check.h"
#include "disk_images.h"
#include "dos_names.h"
#include "input_file.h"
#include "input_tree.h"
#include "output_files.h"
#include "member_encryption.h"
#include "password_input.h"
#include "printed_text.h"
#include "progress_line.h"
#include "streamed_members.h"
#include "streamed_volumes.h"
#include "seal.h"
#include "stub_locator.h"
#include "unix_metadata.h"
#include "volume_split.h"
#include "archive/extended_records.h"

namespace kov {

const CommandInfo create_info = {
    "create",
    "ARCHIVE INPUT...",
    "Packs files and folders into an archive or a self-extractor.\n"
    "A folder is stored with everything below it, its paths kept, in sorted order.",
    {
        {0, "sfx", "KIND", "make a self-extractor with the installed stub KIND:\n"
                           "dos (KOVSFXV.EXE), dos-compact (KOVSFX.EXE), linux (kovsfxv),\n"
                           "linux-compact (kovsfx)"},
        {'s', "stub", "STUB", "make a self-extractor with the stub file STUB"},
        {0, "command-line", "ARGS", "the built-in command line, used when the self-extractor starts\n"
                                    "without arguments (at most 80 characters, checked by the stub's parser)"},
        {'c', "comment", "FILE", "the archive comment, from FILE"},
        {0, "dos-names", nullptr, "give names that are not short DOS names a short one (LONGNA~1.TXT),\n"
                                  "keeping the long name for long-name systems"},
        {'m', "method", "METHOD", "0 store, 1 best compression (default), 2 lazy, 3 fast"},
        {'t', "text", "SUFFIX", "store files whose name ends in SUFFIX as text (repeatable): the DOS\n"
                                "stubs write each LF as CR LF, the Linux ones write the bytes as stored"},
        {'o', "host", "HOST", "host OS number of the members: 0 MS-DOS (default), 2 UNIX, 10 WIN95"},
        {'g', "password", "PASSWORD", "garble every file with PASSWORD (-: ask for it, twice on a terminal)"},
        {0, "module", "FILE", "garble with the encryption module FILE instead (needs -g)"},
        {0, "seal", "TEXT", "seal with a security envelope signed TEXT (at most 76 characters)"},
        {0, "volume-size", "SIZE", "split into volumes of at most SIZE bytes (K, M; the diskettes\n"
                                   "360K 720K 1200K 1440K hold what a formatted one holds for files);\n"
                                   "ARCHIVE is the first, then its name with its last two characters\n"
                                   "replaced by 01, 02, ...: SETUP.EXE, SETUP.E01, SETUP.E02\n"
                                   "(the full stubs only; the compact ones read no sets)"},
        {0, "disk-images", "DIR", "with a diskette's --volume-size: also write each volume onto its own\n"
                                  "formatted diskette image, DIR/DISK1.IMG, DISK2.IMG, ..."},
        {0, "volume-label", "LABEL", "the volume label of those images (at most 11 characters)"},
        {'j', "threads", "N", "compress on N threads (default: one per processor); the bytes\n"
                              "do not depend on N"},
        {0, "run", "COMMAND", "Linux self-extractors: run COMMAND after an extraction that ended well\n"
                              "(split into words here, as a shell splits them; its first word a path\n"
                              "inside the extraction folder)"},
        {0, "special-modes", nullptr, "store the set-user-ID, set-group-ID and sticky bits too"},
        {0, "strict", nullptr, "symbolic links left out (DOS stubs, plain archives) make the exit code 1"},
        {'q', "quiet", nullptr, "errors and warnings only: no progress line, no names of the volumes written"},
    },
    2,
    SIZE_MAX,
};

namespace {

constexpr size_t max_comment_length = 2047;
constexpr size_t max_name_length = 511;
constexpr size_t max_basic_header = 2600;
constexpr size_t fixed_header = 30;

struct CreateSettings {
    std::string output;
    std::vector<std::string> inputs;
    std::string stub_path;
    StubFamily family = StubFamily::unknown;
    bool dos_target = false;
    bool dos_names = false;
    uint8_t host_os = host_ms_dos;
    uint8_t method = 1;
    std::vector<std::string> text_suffixes;
    std::string password;
    std::string module;
    std::optional<std::string> seal_text;
    std::optional<size_t> volume_size;
    std::string disk_images;  // folder of --disk-images
    std::string volume_label;
    std::string comment;
    bool quiet = false;
    unsigned threads = 0;  // 0: one per processor
    unsigned warnings = 0;
    // Modes and links are stored for the Linux stubs only: DOS cannot use them, and a
    // plain archive keeps the bytes it always had.
    bool unix_metadata = false;
    uint16_t mode_bits = 0777;  // 07777 with --special-modes
    bool strict = false;
    std::vector<std::string> run_words;
};

// The first two bytes of a stub given by -s: MZ makes it a DOS program.
bool starts_with_mz(const std::string &path)
{
    struct stat info;
    int fd = open_regular_file(path, info, "the stub");
    char magic[2] = {0, 0};
    bool mz = ::read(fd, magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
    ::close(fd);
    return mz;
}

[[noreturn]] void fail(const std::string &message) { throw std::runtime_error(message); }

// Messages name the inputs: shown through the same filter as names from archives.
void note(const std::string &message) { std::cerr << "kovpack: " << printed(message) << "\n"; }
void warn(const std::string &message) { note("warning: " + message); }

// The command a Linux self-extractor runs after extracting, as the stub will take it.
void settle_run_command(const std::string &command, CreateSettings &settings)
{
    if (settings.dos_target)
        fail("--run: the DOS self-extractors run no command after extracting");
    if (settings.stub_path.empty())
        fail("--run: only a Linux self-extractor runs a command (give --sfx linux or linux-compact)");
    std::vector<std::string> words;
    try {
        words = split_command(command);
    } catch (const std::runtime_error &problem) {
        fail("--run \"" + command + "\": " + problem.what());
    }
    size_t bytes = 0;
    for (const std::string &word : words)
        bytes += word.size() + 1;
    std::string problem;
    if (words.empty())
        problem = "it names no program";
    else if (words[0][0] == '/')
        problem = "its program must be a path inside the extraction folder, not " + words[0];
    else if (words.size() > max_run_words)
        problem = "more than " + std::to_string(max_run_words) + " words";
    else if (bytes > run_command_size)
        problem = "longer than " + std::to_string(run_command_size) + " bytes with a zero after each word";
    for (const std::string &word : words)
        if (word.empty() && problem.empty())
            problem = "an empty word";
    if (!problem.empty())
        fail("--run \"" + command + "\": " + problem);
    settings.run_words = words;
}

// Reads and checks every option; throws at the first that cannot be taken.
void settle_options(const ParsedCommand &command, CreateSettings &settings)
{
    settings.output = command.operands[0];
    settings.inputs.assign(command.operands.begin() + 1, command.operands.end());
    settings.quiet = command.has("quiet");
    settings.dos_names = command.has("dos-names");
    if (command.has("sfx") && command.has("stub"))
        fail("--sfx and -s both name a stub: give one");
    if (command.has("sfx")) {
        const StubKind *kind = stub_kind(command.value("sfx"));
        if (kind == nullptr)
            fail("--sfx takes " + stub_kind_names() + ", not " + command.value("sfx"));
        settings.stub_path = find_stub(*kind);
        settings.family = kind->family;
        settings.dos_target = kind->dos;
    } else if (command.has("stub")) {
        settings.stub_path = command.value("stub");
        settings.family = family_of_stub_file(settings.stub_path);
        settings.dos_target = starts_with_mz(settings.stub_path);
    }
    settings.unix_metadata = !settings.stub_path.empty() && !settings.dos_target;
    settings.strict = command.has("strict");
    if (command.has("special-modes"))
        settings.mode_bits = 07777;
    if (command.has("run"))
        settle_run_command(command.value("run"), settings);
    std::string method = command.value("method", "1");
    if (method.size() != 1 || method[0] < '0' || method[0] > '3')
        fail("-m takes 0, 1, 2 or 3, not " + method);
    settings.method = uint8_t(method[0] - '0');
    if (command.has("host")) {
        std::string host = command.value("host");
        if (host.empty() || host.size() > 3 || host.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(host) > 255)
            fail("-o takes a host number from 0 to 255, not " + host);
        settings.host_os = uint8_t(std::stoi(host));
    }
    settings.text_suffixes = command.all("text");
    if (command.has("password"))
        settings.password = resolve_password(command.value("password"), PasswordUse::new_one);
    if (command.has("password") && settings.password.empty())
        fail("-g needs a password");
    settings.module = command.value("module");
    if (!settings.module.empty() && settings.password.empty())
        fail("--module needs a password (-g)");
    if (command.has("seal")) {
        settings.seal_text = command.value("seal");
        std::string problem = seal_text_problem(*settings.seal_text);
        if (!problem.empty())
            fail(settings.output + ": " + problem);
    }
    if (command.has("volume-size")) {
        settings.volume_size = parse_volume_size(command.value("volume-size"));
        if (!settings.volume_size)
            fail("--volume-size takes a size in bytes, K or M, not " + command.value("volume-size"));
        if (settings.family == StubFamily::compact)
            fail("--volume-size makes a volume set, which the compact self-extractors (KOVSFX.EXE, kovsfx) cannot "
                 "read: make it with --sfx dos or linux, or as one file");
        std::string base = settings.output.substr(settings.output.find_last_of('/') + 1);
        if (base.find('.') == std::string::npos) {
            warn(settings.output + " has no extension: its volumes are named by replacing its last two characters (" +
                 next_volume_name(settings.output) + ", ...); a name such as SETUP.EXE or setup.run keeps them apart");
            ++settings.warnings;
        }
    }
    if (command.has("disk-images")) {
        settings.disk_images = command.value("disk-images");
        if (!settings.volume_size)
            fail("--disk-images needs --volume-size");
        disk_image_format(*settings.volume_size);
    }
    if (command.has("volume-label")) {
        settings.volume_label = command.value("volume-label");
        if (settings.disk_images.empty())
            fail("--volume-label needs --disk-images");
        check_volume_label(settings.volume_label);
    }
    if (command.has("threads")) {
        std::string threads = command.value("threads");
        if (threads.empty() || threads.size() > 4 || threads.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(threads) < 1 || std::stoi(threads) > 1024)
            fail("-j takes a thread count from 1 to 1024, not " + threads);
        settings.threads = unsigned(std::stoi(threads));
    }
    if (command.has("comment")) {
        Bytes comment = read_whole_file(command.value("comment"));
        settings.comment.assign(comment.begin(), comment.end());
        if (settings.comment.find('\0') != std::string::npos)
            fail(command.value("comment") + ": a comment cannot hold a NUL byte");
    }
    if (command.has("command-line")) {
        std::string line = command.value("command-line");
        if (settings.comment.rfind("))", 0) == 0)
            fail(command.value("comment") + " begins with a built-in line already (\"))\"): give one of the two");
        CommandLineVerdict verdict = check_command_line(line, settings.family);
        if (!verdict.problem.empty())
            fail("--command-line \"" + line + "\" is refused: " + verdict.problem);
        if (!verdict.warning.empty()) {
            warn("--command-line: " + verdict.warning);
            ++settings.warnings;
        }
        settings.comment = "))" + line + "\n" + settings.comment;
    }
    if (settings.comment.size() > max_comment_length)
        fail("the comment holds " + std::to_string(settings.comment.size()) + " characters; at most " +
             std::to_string(max_comment_length) + " fit");
}

// Why a name part cannot be stored at all, whatever the stub.
std::string storable_part_problem(const std::string &part)
{
    for (unsigned char c : part) {
        if (c < 0x20 || c == 0x7F)
            return "it holds a control character";
        if (c == '\\' || c == ':')
            return "it holds '\\' or ':', which the self-extractors take for path separators";
    }
    return "";
}

std::string joined(const std::vector<std::string> &parts, char separator)
{
    std::string name;
    for (const std::string &part : parts)
        name += (name.empty() ? "" : std::string(1, separator)) + part;
    return name;
}

struct StoredNames {
    std::vector<std::string> names;     // the name field of each entry
    std::vector<std::string> long_names;  // the comment field when the archive keeps both; else empty
    bool alternate = false;
};

// Names that cannot be stored: every input is checked before any is refused, so
// that one run names them all (the first of them in full, then their count).
class NameProblems {
public:
    // A problem of entry number entry: they are named in the inputs' order.
    void add(size_t entry, const std::string &problem) { found_.push_back({entry, problem}); }
    void refuse_any()
    {
        if (found_.empty())
            return;
        std::stable_sort(found_.begin(), found_.end(),
                         [](const Found &a, const Found &b) { return a.entry < b.entry; });
        std::vector<std::string> problems;
        for (const Found &found : found_)
            problems.push_back(found.problem);
        if (problems.size() == 1)
            fail(problems[0]);
        for (size_t i = 0; i < problems.size() && i < shown_in_full; ++i)
            note(problems[i]);
        if (problems.size() > shown_in_full)
            note("and " + std::to_string(problems.size() - shown_in_full) + " more");
        fail(std::to_string(problems.size()) + " names cannot be stored: nothing written");
    }

private:
    struct Found {
        size_t entry;
        std::string problem;
    };
    static constexpr size_t shown_in_full = 20;
    std::vector<Found> found_;
};

StoredNames store_names(const std::vector<InputEntry> &entries, const CreateSettings &settings)
{
    StoredNames out;
    NameProblems problems;
    char separator = settings.host_os == host_ms_dos || settings.host_os == host_win95 ? '\\' : '/';
    // A folder comes before what is in it, so each part is judged once, as the last
    // part of its own entry.
    std::vector<bool> unstorable(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string problem = storable_part_problem(entries[i].parts.back());
        unstorable[i] = !problem.empty();
        if (unstorable[i])
            problems.add(i, entries[i].source + ": its name cannot be stored: " + problem);
    }
    ShortNames short_names;
    if (settings.dos_names)
        for (const InputEntry &entry : entries)
            short_names.reserve(entry.parts);
    std::map<std::string, std::set<std::string>> folders;  // for names DOS would take for one
    for (size_t i = 0; i < entries.size(); ++i) {
        const InputEntry &entry = entries[i];
        std::vector<std::string> parts = entry.parts;
        if (settings.dos_names) {
            parts = short_names.short_path(entry.parts);
            if (parts != entry.parts)
                out.alternate = true;
        } else if (settings.dos_target && !unstorable[i]) {
            std::string problem = short_name_problem(parts.back());
            if (!problem.empty())
                problems.add(i, entry.source + ": \"" + parts.back() + "\" is not a short DOS name (" + problem +
                             "); the DOS stub cannot create it: rename it or give --dos-names");
            std::string folder, upper = joined(parts, '\\');
            for (char &c : upper)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            size_t cut = upper.find_last_of('\\');
            folder = cut == std::string::npos ? "" : upper.substr(0, cut);
            if (!folders[folder].insert(upper).second)
                problems.add(i, entry.source + ": DOS takes it for another input's name (" + upper +
                             "): rename one or give --dos-names");
        }
        out.names.push_back(joined(parts, separator));
        out.long_names.push_back(joined(entry.parts, separator));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t comment = out.alternate ? out.long_names[i].size() : 0;
        if (out.names[i].size() > max_name_length || comment > max_name_length)
            problems.add(i, entries[i].source + ": its stored name is longer than " + std::to_string(max_name_length) +
                         " characters");
        else if (fixed_header + out.names[i].size() + 1 + comment + 1 > max_basic_header)
            problems.add(i, entries[i].source + ": its names do not fit one header");
    }
    problems.refuse_any();
    if (!out.alternate)
        out.long_names.assign(entries.size(), "");
    return out;
}

// Links the self-extractors will refuse are stored all the same (the archive keeps
// what the folder holds), with a warning each; a target too long for the format is
// an error.
void check_links(const CollectedInputs &inputs, CreateSettings &settings)
{
    for (const InputEntry &entry : inputs.entries) {
        if (!entry.link)
            continue;
        if (entry.link_target.empty() || entry.link_target.size() >= link_target_size)
            fail(entry.source + ": a link target of " + std::to_string(entry.link_target.size()) +
                 " bytes cannot be stored (1 to " + std::to_string(link_target_size - 1) + ")");
        std::string relative;
        for (const std::string &part : entry.parts)
            relative += (relative.empty() ? "" : "/") + part;
        if (!link_stays_inside(relative.c_str(), entry.link_target.c_str())) {
            warn(entry.source + ": its target " + entry.link_target +
                 " leaves the extraction folder (or is absolute): the self-extractors will refuse it");
            ++settings.warnings;
        }
    }
}

bool is_text(const std::string &name, const CreateSettings &settings)
{
    for (const std::string &suffix : settings.text_suffixes)
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

// The members in archive order: header fields, and the file each one's content comes
// from. Sizes the format cannot hold are refused here, before anything is written.
std::vector<StreamedEntry> list_members(const CollectedInputs &inputs, const StoredNames &names,
                                        const CreateSettings &settings)
{
    std::vector<StreamedEntry> members;
    for (size_t i = 0; i < inputs.entries.size(); ++i) {
        const InputEntry &entry = inputs.entries[i];
        StreamedEntry member;
        MemberSpec &fields = member.fields;
        fields.name = names.names[i];
        fields.comment = names.long_names[i];
        fields.host_os = settings.host_os;
        if (fields.name.find('/') != std::string::npos)
            fields.flags |= flag_slash_separator;
        fields.stamp = entry.stamp;
        fields.file_attributes = entry.attributes;
        if (settings.unix_metadata)
            fields.extended_headers = {
                unix_member_header(uint16_t(entry.mode & settings.mode_bits), entry.link ? &entry.link_target : nullptr)};
        if (entry.directory) {
            fields.file_type = type_directory;
        } else if (entry.link) {
            fields.file_type = type_binary;  // no data: the target is in its extended header
        } else {
            refuse_unstorable(entry.source, entry.size);
            member.source = entry.source;
            fields.file_type = is_text(entry.parts.back(), settings) ? type_text : type_binary;
        }
        members.push_back(std::move(member));
    }
    return members;
}

// The volumes of a set, each a file of its own, in the order they are named.
class VolumeFiles {
public:
    VolumeFiles(std::vector<AtomicFile> &files, std::string first_name) : files_(files), name_(std::move(first_name)) {}
    ArchiveOutput open_next()
    {
        files_.emplace_back();
        files_.back().open(name_);
        ArchiveOutput out(files_.back().descriptor(), name_);
        name_ = next_volume_name(name_);
        return out;
    }

private:
    std::vector<AtomicFile> &files_;
    std::string name_;
};

void write_end_marker(ArchiveOutput &out)
{
    const uint8_t end[4] = {header_id_low, header_id_high, 0, 0};
    out.write(end, sizeof end);
}

Outcome create(const ParsedCommand &command)
{
    CreateSettings settings;
    settle_options(command, settings);
    CollectedInputs inputs = collect_inputs(settings.inputs, stamp_policy_from_environment(), settings.unix_metadata,
                                            OutputFiles(settings.output, settings.volume_size.has_value()));
    for (const std::string &left_out : inputs.left_out)
        note(left_out);
    for (const std::string &warning : inputs.warnings)
        warn(warning);
    if (inputs.links_left_out > 0) {
        std::cerr << "kovpack: " << inputs.links_left_out
                  << " symbolic link(s) inside folders not stored: only the Linux self-extractors make them\n";
        if (settings.strict)
            ++settings.warnings;
    }
    check_links(inputs, settings);
    if (inputs.entries.empty())
        fail("nothing to store in " + settings.output);
    StoredNames names = store_names(inputs.entries, settings);

    MainHeaderSpec main;
    main.name = settings.output.substr(settings.output.find_last_of('/') + 1);
    main.host_os = settings.host_os;
    main.comment = settings.comment;
    if (names.alternate)
        main.flags |= flag_alternate_names;
    // The archive's own stamps follow its newest input: equal inputs give equal bytes.
    uint32_t newest = 0;
    uint64_t total = 0;
    for (const InputEntry &entry : inputs.entries) {
        newest = std::max(newest, entry.stamp);
        total += entry.size;
    }
    main.created = main.modified = newest;
    if (!settings.run_words.empty())
        main.extended_headers = {run_command_header(settings.run_words)};

    uint64_t stub_size = 0;
    if (!settings.stub_path.empty()) {
        struct stat info;
        ::close(open_regular_file(settings.stub_path, info, "the stub"));
        stub_size = uint64_t(info.st_size);
    }
    std::vector<StreamedEntry> members = list_members(inputs, names, settings);

    install_output_cleanup();
    std::vector<AtomicFile> files;
    try {
        MemberEncryption encryption(settings.password, settings.module);
        MemberEncryption *garbling = settings.password.empty() ? nullptr : &encryption;
        if (garbling)
            main.host_data = encryption.version();
        ProgressLine progress(total, !settings.quiet);
        StreamProgress report = [&](uint64_t done) { progress.update(done); };
        VolumeFiles volumes(files, settings.output);
        if (settings.volume_size) {
            VolumeLayout layout{*settings.volume_size, size_t(stub_size),
                                settings.seal_text ? size_t(envelope_block_size) : 0};
            VolumeSettings volume_settings{settings.method, settings.stub_path, settings.seal_text, settings.threads};
            write_volumes(main, members, layout, volume_settings, garbling, report,
                          [&] { return volumes.open_next(); });
        } else {
            ArchiveOutput out = volumes.open_next();
            if (!settings.stub_path.empty())
                out.append_file(settings.stub_path);
            uint64_t archive_start = out.size();
            Bytes main_record = header_record(basic_header(main), main.extended_headers);
            out.write(main_record.data(), main_record.size());
            StreamSettings stream{settings.method, settings.threads};
            write_members(out, members, stream, garbling, report);
            write_end_marker(out);
            // Sealing comes last and covers every byte before the envelope, the stub's too.
            if (settings.seal_text)
                seal_output(out, archive_start, *settings.seal_text);
        }
    } catch (const std::runtime_error &failure) {
        fail(settings.output + ": " + failure.what());
    }

    // The first file of a self-extractor runs; the volumes after it are data.
    commit_all(files, settings.stub_path.empty() ? 0644 : 0755, 0644);
    if (settings.volume_size && !settings.quiet) {
        std::string names;
        for (const AtomicFile &file : files)
            names += (names.empty() ? "" : ", ") + file.target();
        std::printf("wrote a set of %zu volume(s): %s\n", files.size(), names.c_str());
    }
    if (!settings.disk_images.empty()) {
        std::vector<std::string> written;
        for (const AtomicFile &file : files)
            written.push_back(file.target());
        write_disk_images(written, settings.disk_images, disk_image_format(*settings.volume_size),
                          settings.volume_label, main.modified);
    }
    return inputs.warnings.empty() && settings.warnings == 0 ? Outcome::done : Outcome::warnings;
}

}  // namespace

Outcome run_create(const ParsedCommand &command) { return create(command); }

}  // namespace kov
