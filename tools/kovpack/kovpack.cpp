// kovpack.cpp -- the host tool that makes archives and self-extractors.
//
//   kovpack create [options] ARCHIVE INPUT...   pack files and folders (-m 0-3: method,
//                                               --seal TEXT: a security envelope)
//   kovpack join STUB ARCHIVE OUTPUT            stub + archive = self-extractor
//                                               --volume-size SIZE: volumes that span diskettes)
//   kovpack list FILE                           list an archive, a self-extractor or a set
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "compressor.h"
#include "core_reader.h"
#include "member_encryption.h"
#include "parallel_packer.h"
#include "seal.h"
#include "volume_split.h"

namespace fs = std::filesystem;
using kov::Bytes;

namespace {

void usage(std::ostream &out = std::cerr)
{
    out << "usage:\n"
                 "  kovpack create [options] ARCHIVE INPUT...\n"
                 "      -c FILE      archive comment from FILE (begin it with \"))\" for a built-in command line)\n"
                 "      -s STUB      write a self-extractor: STUB followed by the archive\n"
                 "      -o HOST      host OS number of the members (0 MS-DOS, 2 UNIX, 10 WIN95)\n"
                 "      -t PATTERN   store files whose name ends in PATTERN as text (repeatable)\n"
                 "      -g PASSWORD  garble every file with the built-in scheme\n"
                 "      --module FILE  ... or with the encryption module FILE (needs -g)\n"
                 "      -m METHOD    0 store, 1 best compression (default), 2 lazy, 3 fast\n"
                 "      --seal TEXT  seal the output with a security envelope signed TEXT (at most 76 characters)\n"
                 "      --volume-size SIZE  split into volumes of at most SIZE bytes (K, M; 360K 720K 1200K 1440K);\n"
                 "                   ARCHIVE is the first, then its name with the last two characters 01, 02, ...\n"
                 "      -j THREADS   members compressed on THREADS threads (default: one per processor)\n"
                 "      --help       print these options\n"
                 "  kovpack join STUB ARCHIVE OUTPUT\n"
                 "  kovpack list FILE\n";
}

bool read_file(const std::string &path, Bytes &out)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    std::streamoff size = in.tellg();
    if (size < 0) {  // not seekable: read to its end
        std::ifstream again(path, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>());
        return true;
    }
    out.resize(size_t(size));
    in.seekg(0);
    return bool(in.read(reinterpret_cast<char *>(out.data()), std::streamsize(out.size())));
}

bool write_file(const std::string &path, const Bytes &data, bool executable)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
    out.close();
    if (executable)
        chmod(path.c_str(), 0755);
    return bool(out);
}

uint32_t stamp_of(const fs::path &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return kov::dos_stamp(1980, 1, 1, 0, 0, 0);
    struct tm local;
    localtime_r(&info.st_mtime, &local);
    if (local.tm_year < 80)
        return kov::dos_stamp(1980, 1, 1, 0, 0, 0);
    return kov::dos_stamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

uint16_t attributes_of(const fs::path &path, bool directory)
{
    struct stat info;
    uint16_t attributes = directory ? 0x10 : 0x20;
    if (stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0)
        attributes |= 0x01;
    return attributes;
}

struct PackOptions {
    uint8_t host_os = kov::host_ms_dos;
    std::vector<std::string> text_suffixes;
    std::string password;
    std::string module;
    kov::MemberEncryption *encryption = nullptr;
    uint8_t method = 1;
    unsigned threads = 0;  // 0: one per processor
};

bool is_text(const std::string &name, const PackOptions &options)
{
    for (const std::string &suffix : options.text_suffixes)
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

std::string stored_name(const fs::path &relative, const PackOptions &options)
{
    std::string name;
    char separator = options.host_os == kov::host_ms_dos || options.host_os == kov::host_win95 ? '\\' : '/';
    for (const fs::path &part : relative) {
        if (!name.empty())
            name += separator;
        name += part.string();
    }
    return name;
}

// A member as compressed, garbled if the options say so.
kov::MemberSpec encrypt_part(kov::MemberSpec member, const PackOptions &options)
{
    if (member.file_type != kov::type_directory && !options.password.empty()) {
        if (!member.file_crc)
            member.file_crc = kov::crc32_of(member.data);
        member.flags |= kov::flag_garbled;
        options.encryption->encrypt(member);
    }
    return member;
}

// A run of a member's content as stored: compressed and garbled as the options say.
kov::MemberSpec encode_part(const kov::MemberSpec &fields, const Bytes &run, const PackOptions &options)
{
    kov::MemberSpec member = fields;
    member.data = run;
    if (member.file_type == kov::type_directory)
        return member;
    if (options.method != 0) {
        kov::MemberSpec packed = kov::compressed_member(member.name, run, options.method, !options.password.empty());
        member.method = packed.method;
        member.original_size = packed.original_size;
        member.file_crc = packed.file_crc;
        member.data = std::move(packed.data);
    }
    return encrypt_part(std::move(member), options);
}

void add_path(std::vector<kov::SplitMember> &members, const fs::path &path, const fs::path &relative,
              const PackOptions &options)
{
    bool directory = fs::is_directory(path);
    kov::SplitMember entry;
    kov::MemberSpec &member = entry.fields;
    member.name = stored_name(relative, options);
    member.host_os = options.host_os;
    if (member.name.find('/') != std::string::npos)
        member.flags |= kov::flag_slash_separator;
    member.stamp = stamp_of(path);
    member.file_attributes = attributes_of(path, directory);
    if (directory) {
        member.file_type = kov::type_directory;
        members.push_back(entry);
        std::vector<fs::path> entries;
        for (const fs::directory_entry &item : fs::directory_iterator(path))
            entries.push_back(item.path());
        std::sort(entries.begin(), entries.end());
        for (const fs::path &item : entries)
            add_path(members, item, relative / item.filename(), options);
        return;
    }
    if (!read_file(path.string(), entry.content))
        throw std::runtime_error("can't read " + path.string());
    member.file_type = is_text(member.name, options) ? kov::type_text : kov::type_binary;
    members.push_back(std::move(entry));
}

// -j: a thread count from 1 to 1024.
bool parse_threads(const std::string &value, unsigned &threads)
{
    if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    threads = unsigned(std::stoi(value));
    return threads >= 1 && threads <= 1024;
}

int create(int argc, char **argv)
{
    PackOptions options;
    std::string comment_file, stub;
    std::optional<std::string> seal_text;
    std::optional<size_t> volume_size;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string flag = argv[i];
        if (flag == "--help") {
            usage(std::cout);
            return 0;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        std::string value = argv[++i];
        if (flag == "-c")
            comment_file = value;
        else if (flag == "-s")
            stub = value;
        else if (flag == "-o")
            options.host_os = uint8_t(std::stoi(value));
        else if (flag == "-t")
            options.text_suffixes.push_back(value);
        else if (flag == "-g")
            options.password = value;
        else if (flag == "--module")
            options.module = value;
        else if (flag == "-m" && value.size() == 1 && value[0] >= '0' && value[0] <= '3')
            options.method = uint8_t(value[0] - '0');
        else if (flag == "--seal")
            seal_text = value;
        else if (flag == "--volume-size" && (volume_size = kov::parse_volume_size(value)))
            ;
        else if (flag == "-j" && parse_threads(value, options.threads))
            ;
        else {
            usage();
            return 2;
        }
    }
    if (argc - i < 2 || (!options.module.empty() && options.password.empty())) {
        usage();
        return 2;
    }
    if (seal_text && !kov::seal_text_problem(*seal_text).empty()) {
        std::cerr << "kovpack: " << kov::seal_text_problem(*seal_text) << "\n";
        return 2;
    }
    std::string output = argv[i++];
    kov::MainHeaderSpec main;
    main.name = fs::path(output).filename().string();
    main.host_os = options.host_os;
    kov::MemberEncryption encryption(options.password, options.module);
    options.encryption = &encryption;
    if (!options.password.empty())
        main.host_data = encryption.version();
    if (!comment_file.empty()) {
        Bytes comment;
        if (!read_file(comment_file, comment)) {
            std::cerr << "kovpack: can't read " << comment_file << "\n";
            return 2;
        }
        main.comment.assign(comment.begin(), comment.end());
    }
    std::vector<kov::SplitMember> members;
    uint32_t newest = 0;
    for (; i < argc; ++i) {
        fs::path input = fs::path(argv[i]).lexically_normal();
        if (!fs::exists(input)) {
            std::cerr << "kovpack: no such file: " << argv[i] << "\n";
            return 2;
        }
        fs::path relative = input.filename().empty() ? input.parent_path().filename() : input.filename();
        add_path(members, input, relative, options);
        newest = std::max(newest, stamp_of(input));
    }
    // The archive's own stamps follow its newest input, so equal inputs give equal bytes.
    main.created = main.modified = newest;
    Bytes stub_bytes;
    if (!stub.empty() && !read_file(stub, stub_bytes)) {
        std::cerr << "kovpack: can't read " << stub << "\n";
        return 2;
    }
    std::vector<Bytes> volumes;
    if (volume_size) {
        kov::VolumeLayout layout{*volume_size, stub_bytes.size(), seal_text ? size_t(envelope_block_size) : 0};
        auto encode = [&options](const kov::MemberSpec &fields, const Bytes &run) {
            return encode_part(fields, run, options);
        };
        volumes = kov::split_into_volumes(main, members, encode, layout);
    } else {
        kov::ArchiveBuilder builder(main);
        kov::ParallelPacker packer(options.threads, [&](kov::MemberSpec &&member) {
            builder.add(encrypt_part(std::move(member), options));
        });
        for (kov::SplitMember &member : members) {
            kov::MemberSpec fields = std::move(member.fields);
            fields.data = std::move(member.content);
            uint8_t method = fields.file_type == kov::type_directory ? 0 : options.method;
            packer.add(std::move(fields), method, !options.password.empty());
        }
        packer.finish();
        volumes.push_back(builder.finish());
    }
    // Every file is written once it is complete; sealing comes last, for each volume
    // on its own, and covers every byte before the envelope, the stub's too.
    std::string name = output;
    for (size_t v = 0; v < volumes.size(); ++v) {
        Bytes file = volumes[v];
        size_t prefix = v == 0 ? stub_bytes.size() : 0;
        if (v == 0 && !stub.empty())
            file.insert(file.begin(), stub_bytes.begin(), stub_bytes.end());
        if (seal_text)
            kov::seal_file(file, prefix, *seal_text);
        if (!write_file(name, file, v == 0 && !stub.empty())) {
            std::cerr << "kovpack: can't write " << name << "\n";
            return 2;
        }
        name = kov::next_volume_name(name);
    }
    return 0;
}

int join(int argc, char **argv)
{
    if (argc != 3) {
        usage();
        return 2;
    }
    Bytes stub, archive;
    if (!read_file(argv[0], stub) || !read_file(argv[1], archive)) {
        std::cerr << "kovpack: can't read the stub or the archive\n";
        return 2;
    }
    stub.insert(stub.end(), archive.begin(), archive.end());
    if (!write_file(argv[2], stub, true)) {
        std::cerr << "kovpack: can't write " << argv[2] << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        usage();
        return 2;
    }
    std::string command = argv[1];
    try {
        if (command == "create")
            return create(argc - 2, argv + 2);
        if (command == "join")
            return join(argc - 2, argv + 2);
        if (command == "list" && argc == 3)
            return kov::list_archive(argv[2]);
    } catch (const std::exception &error) {
        std::cerr << "kovpack: " << error.what() << "\n";
        return 2;
    }
    usage();
    return 2;
}
