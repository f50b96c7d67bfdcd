// kovbench.cpp -- figures for the decoder, the CRC-32 and kovpack's encoder against
// zlib, libdeflate and gzip, and for the envelope check, on a fixed corpus of text
// and binaries.
//
// The corpus is every regular file under the text folders, in sorted order, and the
// listed binaries; all come with the packages the build installs, so a fresh machine
// has the same files. Each file is one member, as an archive would hold it.
#include <libdeflate.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/header_reader.h"
#include "console/progress.h"
#include "crypt/envelope.h"
#include "decode/member_decoder.h"
#include "dos/file_services.h"
#include "dos/heap.h"
#include "dos/host/host_backend.h"
#include "extract/extract_member.h"
#include "full/run_state.h"
#include "run/memory.h"
#include "full/options.h"
#include "compressor.h"
#include "seal.h"

namespace fs = std::filesystem;
using kov::Bytes;

namespace {

const char *const text_roots[] = {"/usr/include/c++/12", "/usr/share/cmake-3.25/Modules"};
const char *const binaries[] = {"/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6"};
constexpr int repeats = 3;  // best of

struct Corpus {
    std::vector<std::string> paths;
    std::vector<Bytes> files;
    uint64_t bytes = 0;
    uint64_t text_bytes = 0;
};

Bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Corpus load_corpus()
{
    Corpus c;
    for (const char *root : text_roots) {
        std::vector<std::string> found;
        if (fs::is_directory(root))
            for (const auto &entry : fs::recursive_directory_iterator(root))
                if (entry.is_regular_file() && !entry.is_symlink())
                    found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        for (const std::string &p : found) {
            c.paths.push_back(p);
            c.files.push_back(read_file(p));
            c.text_bytes += c.files.back().size();
        }
    }
    for (const char *b : binaries) {
        std::string p = fs::canonical(b).string();
        c.paths.push_back(p);
        c.files.push_back(read_file(p));
    }
    for (const Bytes &f : c.files)
        c.bytes += f.size();
    return c;
}

double seconds(const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double seconds_once(const std::function<void()> &work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double mb_per_s(uint64_t bytes, double s) { return double(bytes) / 1e6 / s; }

// ---- the core's decoder, through decode_member as testing a member runs it ----

void start_core()
{
    host_start_runtime();
    build_crc32_table();
    allocate_run_buffers();
    comment_buffer = alloc_far(comment_size);
    options.no_progress = 1;  // no drawing: figures only
}

struct PackedCorpus {
    std::string path;                  // all members' data, one after another
    std::vector<uint32_t> offsets, sizes, originals, crcs;
    std::vector<uint8_t> methods;
};

PackedCorpus write_packed(const Corpus &c, const std::vector<Bytes> &packed, const std::string &path)
{
    PackedCorpus p;
    p.path = path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint32_t at = 0;
    for (size_t i = 0; i < c.files.size(); ++i) {
        bool stored = packed[i].size() >= c.files[i].size();
        const Bytes &data = stored ? c.files[i] : packed[i];
        out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
        p.offsets.push_back(at);
        p.sizes.push_back(uint32_t(data.size()));
        p.originals.push_back(uint32_t(c.files[i].size()));
        p.crcs.push_back(kov::crc32_of(c.files[i]));
        p.methods.push_back(stored ? 0 : 1);
        at += uint32_t(data.size());
    }
    return p;
}

bool decode_all(const PackedCorpus &p)
{
    archive_file = open_stream(p.path.c_str(), "rb");
    stream_set_buffer(archive_file, 8192);
    bool good = true;
    for (size_t i = 0; i < p.offsets.size(); ++i) {
        stream_seek(archive_file, int32_t(p.offsets[i]), seek_from_start);
        header = FileHeader{};
        header.method = p.methods[i];
        header.original_size = int32_t(p.originals[i]);
        header.compressed_size = int32_t(p.sizes[i]);
        output_file = nullptr;
        decode_member();
        good = good && ~crc_register == p.crcs[i] && header.compressed_size == 0;
    }
    close_stream(archive_file);
    archive_file = nullptr;
    return good;
}

// ---- gzip, zlib and libdeflate ----

std::vector<Bytes> gzip_all(const Corpus &c, int level)
{
    std::vector<Bytes> out;
    for (const Bytes &f : c.files) {
        uLongf size = compressBound(uLong(f.size())) + 64;
        Bytes packed(size);
        z_stream z{};
        deflateInit2(&z, level, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
        z.next_in = const_cast<Bytef *>(f.data());
        z.avail_in = uInt(f.size());
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        out.push_back(std::move(packed));
    }
    return out;
}

bool inflate_all(const Corpus &c, const std::vector<Bytes> &gz, Bytes &scratch)
{
    bool good = true;
    for (size_t i = 0; i < gz.size(); ++i) {
        z_stream z{};
        inflateInit2(&z, 31);
        z.next_in = const_cast<Bytef *>(gz[i].data());
        z.avail_in = uInt(gz[i].size());
        z.next_out = scratch.data();
        z.avail_out = uInt(scratch.size());
        good = good && inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == c.files[i].size();
        inflateEnd(&z);
    }
    return good;
}

bool libdeflate_all(const Corpus &c, const std::vector<Bytes> &gz, Bytes &scratch)
{
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    bool good = true;
    for (size_t i = 0; i < gz.size(); ++i) {
        size_t got = 0;
        good = good && libdeflate_gzip_decompress(d, gz[i].data(), gz[i].size(), scratch.data(), scratch.size(), &got) ==
                           LIBDEFLATE_SUCCESS && got == c.files[i].size();
    }
    libdeflate_free_decompressor(d);
    return good;
}

// Runs a command over the corpus files (appended as arguments); its wall time.
double run_command(const std::vector<std::string> &command, const std::vector<std::string> &files,
                   const std::string &output)
{
    return seconds([&] {
        pid_t child = fork();
        if (child == 0) {
            std::vector<char *> argv;
            for (const std::string &a : command)
                argv.push_back(const_cast<char *>(a.c_str()));
            for (const std::string &f : files)
                argv.push_back(const_cast<char *>(f.c_str()));
            argv.push_back(nullptr);
            if (!output.empty()) {
                FILE *o = std::freopen(output.c_str(), "wb", stdout);
                (void)o;
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
    });
}

// ---- the envelope check over a sealed archive of the corpus ----

struct SealedCorpus {
    std::string path;
    uint32_t position = 0;  // of the envelope: the bytes digested
};

SealedCorpus write_sealed(const Corpus &c, const std::string &path)
{
    kov::ArchiveBuilder builder;
    for (size_t i = 0; i < c.files.size(); ++i)
        builder.add(kov::stored_member("F" + std::to_string(i), c.files[i]));
    Bytes file = builder.finish();
    SealedCorpus sealed{path, kov::seal_file(file, 0, "kovbench")};
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
    return sealed;
}

// verify_envelope as the driver calls it, its two texts sent to /dev/null.
bool verify_sealed(const SealedCorpus &sealed)
{
    Stream *shown = standard_output;
    standard_output = open_stream("/dev/null", "wb");
    archive_file = open_stream(sealed.path.c_str(), "rb");
    stream_set_buffer(archive_file, 8192);
    char text[80] = {};
    bool good = verify_envelope(archive_file, sealed.position, text) == 0 && std::string(text) == "kovbench";
    close_stream(archive_file);
    archive_file = nullptr;
    close_stream(standard_output);
    standard_output = shown;
    return good;
}

uint64_t file_size(const std::string &path) { return fs::exists(path) ? fs::file_size(path) : 0; }

}  // namespace

int main(int argc, char **argv)
{
    std::string kovpack = argc > 1 ? argv[1] : "build/host/kovpack";
    std::string work = argc > 2 ? argv[2] : "build/bench-work";
    fs::create_directories(work);
    start_core();

    Corpus corpus = load_corpus();
    uint64_t largest = 0;
    for (const Bytes &f : corpus.files)
        largest = std::max<uint64_t>(largest, f.size());
    Bytes scratch(largest + 1024);
    if (argc > 3 && std::string(argv[3]) == "decode") {
        // Only our decoder, over and over (for a profiler).
        std::vector<Bytes> quick;
        for (const Bytes &f : corpus.files)
            quick.push_back(kov::compress_data(f, argc > 4 ? std::atoi(argv[4]) : 2));
        PackedCorpus p = write_packed(corpus, quick, work + "/members.bin");
        double s = seconds_once([&] {
            for (int i = 0; i < 10; ++i)
                decode_all(p);
        });
        std::printf("decoding: %.1f MB/s\n", mb_per_s(10 * corpus.bytes, s));
        return 0;
    }

    // Compression: sizes in-process, each member stored when compression does not shrink it.
    std::vector<Bytes> packed[4];
    uint64_t packed_bytes[4] = {};
    double packed_seconds[4] = {};
    for (int method = 1; method <= 3; ++method) {
        packed_seconds[method] = seconds_once([&] {
            for (const Bytes &f : corpus.files)
                packed[method].push_back(kov::compress_data(f, method));
        });
        for (size_t i = 0; i < corpus.files.size(); ++i)
            packed_bytes[method] += std::min(packed[method][i].size(), corpus.files[i].size());
    }
    // gzip's raw deflate data: its output less the 18 bytes of header and trailer (-n).
    uint64_t gzip_bytes[10] = {};
    double gzip_seconds[10] = {};
    for (int level : {6, 9}) {
        std::string out = work + "/corpus.gz";
        gzip_seconds[level] = run_command({"gzip", "-c", "-n", "-" + std::to_string(level)}, corpus.paths, out);
        gzip_bytes[level] = file_size(out) - 18 * corpus.files.size();
    }
    std::string archive = work + "/corpus.kov";
    std::vector<std::string> m3_command = {kovpack, "create", "-m", "3", archive};
    double kovpack_m3_seconds = run_command(m3_command, corpus.paths, "");

    // Decoding.
    PackedCorpus ours = write_packed(corpus, packed[1], work + "/members.bin");
    bool ours_good = decode_all(ours);
    double ours_seconds = seconds([&] { decode_all(ours); });
    std::vector<Bytes> gz = gzip_all(corpus, 9);
    bool zlib_good = inflate_all(corpus, gz, scratch);
    double zlib_seconds = seconds([&] { inflate_all(corpus, gz, scratch); });
    bool libdeflate_good = libdeflate_all(corpus, gz, scratch);
    double libdeflate_seconds = seconds([&] { libdeflate_all(corpus, gz, scratch); });

    // CRC-32 over the corpus in blocks of the decoder's window.
    constexpr uint16_t block = 26624;
    uint32_t ours_crc = 0, zlib_crc = 0;
    double crc_seconds = seconds([&] {
        for (const Bytes &f : corpus.files) {
            crc_register = crc32_preset;
            for (size_t at = 0; at < f.size(); at += block)
                crc32_update(f.data() + at, uint16_t(std::min<size_t>(block, f.size() - at)));
            ours_crc ^= crc_register;
        }
    });
    double zlib_crc_seconds = seconds([&] {
        for (const Bytes &f : corpus.files) {
            uLong v = crc32(0, nullptr, 0);
            for (size_t at = 0; at < f.size(); at += block)
                v = crc32(v, f.data() + at, uInt(std::min<size_t>(block, f.size() - at)));
            zlib_crc ^= uint32_t(~v);
        }
    });

    SealedCorpus sealed = write_sealed(corpus, work + "/sealed.kov");
    bool envelope_good = verify_sealed(sealed);
    double envelope_seconds = seconds([&] { verify_sealed(sealed); });

    std::printf("Corpus: %zu files, %.1f MB (%.1f MB text from %s and %s; binaries %s and %s)\n\n",
                corpus.files.size(), corpus.bytes / 1e6, corpus.text_bytes / 1e6, text_roots[0], text_roots[1],
                binaries[0], binaries[1]);
    std::printf("%-34s %12s %10s  %s\n", "", "bytes", "MB/s", "");
    auto line = [&](const char *what, uint64_t bytes, double mbs, const char *note) {
        std::printf("%-34s %12llu %10.1f  %s\n", what, (unsigned long long)bytes, mbs, note);
    };
    std::printf("Compression (data bytes, corpus MB/s)\n");
    line("  kovpack -m1 (best)", packed_bytes[1], mb_per_s(corpus.bytes, packed_seconds[1]), "");
    line("  kovpack -m2 (lazy)", packed_bytes[2], mb_per_s(corpus.bytes, packed_seconds[2]), "");
    line("  kovpack -m3 (fast)", packed_bytes[3], mb_per_s(corpus.bytes, packed_seconds[3]), "");
    line("  gzip -9", gzip_bytes[9], mb_per_s(corpus.bytes, gzip_seconds[9]), "(whole program)");
    line("  gzip -6", gzip_bytes[6], mb_per_s(corpus.bytes, gzip_seconds[6]), "(whole program)");
    line("  kovpack create -m 3", file_size(archive), mb_per_s(corpus.bytes, kovpack_m3_seconds),
         "(whole program, archive with headers)");
    std::printf("  -m1 against gzip -9: %+.2f%%\n\n",
                100.0 * (double(packed_bytes[1]) - double(gzip_bytes[9])) / double(gzip_bytes[9]));
    std::printf("Decoding (decoded MB/s, CRC-32 included)\n");
    line("  ours (decode_member, -m1 data)", corpus.bytes, mb_per_s(corpus.bytes, ours_seconds), ours_good ? "" : "FAILED");
    line("  zlib inflate (gzip -9 data)", corpus.bytes, mb_per_s(corpus.bytes, zlib_seconds), zlib_good ? "" : "FAILED");
    line("  libdeflate (gzip -9 data)", corpus.bytes, mb_per_s(corpus.bytes, libdeflate_seconds),
         libdeflate_good ? "" : "FAILED");
    std::printf("\nCRC-32 (MB/s, blocks of %u bytes)\n", block);
    line("  ours (crc32_update)", corpus.bytes, mb_per_s(corpus.bytes, crc_seconds), ours_crc == zlib_crc ? "" : "MISMATCH");
    line("  zlib crc32", corpus.bytes, mb_per_s(corpus.bytes, zlib_crc_seconds), "");
    std::printf("\nEnvelope check (MB/s of the file before the envelope, buffer of 8192 bytes)\n");
    line("  verify_envelope", sealed.position, mb_per_s(sealed.position, envelope_seconds), envelope_good ? "" : "FAILED");
    return ours_good && zlib_good && libdeflate_good && ours_crc == zlib_crc && envelope_good ? 0 : 1;
}
