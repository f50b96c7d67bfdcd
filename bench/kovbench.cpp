// kovbench.cpp -- figures for the decoder, the CRC-32 and kovpack's encoder against
// zlib, libdeflate and gzip, and for the envelope check, on a fixed corpus of text
// and binaries; every figure it prints also goes to a results file, one
// "name<TAB>value" a line.
//
// The corpus is every regular file under the text folders, in sorted order, and the
// listed binaries; all come with the packages the build installs, so a fresh machine
// has the same files (the folders' versions are those of its compiler and CMake; the
// results name them). Each file is one member, as an archive would hold it.
//
// libdeflate is the release the build takes from the anchors folder, linked statically.
//
// The machine is shared: a comparison runs ours and theirs in turn several times
// (each pair in the other order than the last) and gives the best speed of each and
// the smallest and the median of the pairs' ratios (our speed / theirs).
//
// Usage: kovbench KOVPACK WORK [RESULTS [DOS_DIR]]   (RESULTS default WORK/../results.tsv)
//        kovbench KOVPACK WORK decode [METHOD [ROUNDS]]  (only our decoder, for a profiler)
//        kovbench KOVPACK WORK pair [ROUNDS]         (only ours against libdeflate on -m1
//                                                     data, the paired comparison repeated)
//        kovbench KOVPACK WORK crc [ROUNDS]          (only the CRC-32 rows, with a sweep of sizes)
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
#include <thread>
#include <vector>

#include "archive/header_reader.h"
#include "console/progress.h"
#include "crypt/envelope.h"
#include "decode/crc32.h"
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

// The full self-extractor's modules, measured here.
using namespace full;

namespace fs = std::filesystem;
using kov::Bytes;

namespace {

// The text folders: the newest C++ library headers and CMake modules the machine has
// (folders named by version: /usr/include/c++/N, /usr/share/cmake-X.Y/Modules).
const char *const text_parents[] = {"/usr/include/c++", "/usr/share"};
const char *const text_prefixes[] = {"", "cmake-"};
const char *const text_suffixes[] = {"", "/Modules"};
const char *const binaries[] = {"/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6"};
constexpr int repeats = 3;  // best of, for one program's figures
// Odd, so that the sorted ratios have a true middle: with 7 pairs the median is index 7 / 2 = 3,
// with three ratios on either side.
constexpr int pairs = 7;    // runs of each side in a comparison

struct Corpus {
    std::vector<std::string> paths;
    // What kovpack is given: the folders whole (their files share names, which only
    // their paths tell apart) and the binaries.
    std::vector<std::string> inputs;
    std::vector<Bytes> files;
    std::vector<std::string> roots;  // the text folders used
    uint64_t bytes = 0;
    uint64_t text_bytes = 0;
};

// A file that can't be opened gives an empty result, not an error, so it would stay in the corpus
// as a member of zero bytes.
Bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder name's version as numbers ("3.25" -> {3, 25}); empty when it is none.
std::vector<int> version_of(const std::string &name)
{
    std::vector<int> numbers;
    size_t at = 0;
    while (at < name.size()) {
        size_t end = at;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9')
            ++end;
        if (end == at || (end < name.size() && name[end] != '.'))
            return {};
        numbers.push_back(std::atoi(name.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return numbers;
}

// The highest-versioned folder parent/prefixVERSION that holds suffix; empty when none does.
std::string newest_folder(const std::string &parent, const std::string &prefix, const std::string &suffix)
{
    std::string best;
    std::vector<int> best_version;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(parent, error)) {
        std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::vector<int> version = version_of(name.substr(prefix.size()));
        if (!version.empty() && version > best_version && fs::is_directory(entry.path().string() + suffix)) {
            best_version = version;
            best = entry.path().string() + suffix;
        }
    }
    return best;
}

std::vector<std::string> text_roots()
{
    std::vector<std::string> roots;
    for (size_t i = 0; i < std::size(text_parents); ++i) {
        std::string root = newest_folder(text_parents[i], text_prefixes[i], text_suffixes[i]);
        roots.push_back(root.empty() ? std::string("(no ") + text_parents[i] + "/" + text_prefixes[i] + "*)" : root);
    }
    return roots;
}

Corpus load_corpus()
{
    Corpus c;
    c.roots = text_roots();
    for (const std::string &root : c.roots) {
        std::vector<std::string> found;
        if (fs::is_directory(root)) {
            c.inputs.push_back(root);
            for (const auto &entry : fs::recursive_directory_iterator(root))
                if (entry.is_regular_file() && !entry.is_symlink())
                    found.push_back(entry.path().string());
        }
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
        c.inputs.push_back(p);
        c.files.push_back(read_file(p));
    }
    for (const Bytes &f : c.files)
        c.bytes += f.size();
    return c;
}

// Uses the steady clock, which clock adjustments can't move backwards, so the difference is real
// elapsed time. That includes waiting for child processes and the disk, not just processor time.
double seconds_once(const std::function<void()> &work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the minimum, since other load on the machine can add time to a run but not take it away.
// The work is executed once per run, so it must be repeatable without piling up state.
double seconds(const std::function<void()> &work, int runs = repeats)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, seconds_once(work));
    return best;
}

// MB here means 1,000,000 bytes, not 1 MiB: 50,000,000 bytes in 0.5 s gives 100.0.
double mb_per_s(uint64_t bytes, double s) { return double(bytes) / 1e6 / s; }

// ---- figures: printed and written to the results file ----

FILE *results;

// Does nothing when results is null, as before main opens the file or when opening failed;
// printing to the terminal is unaffected.
void record(const std::string &name, const std::string &value)
{
    if (results != nullptr)
        std::fprintf(results, "%s\t%s\n", name.c_str(), value.c_str());
}

// The format must take exactly one double. Callers choose it for the precision they need: ratios
// use %.3f because the default single decimal would turn 1.04 into 1.0.
void record(const std::string &name, double value, const char *format = "%.1f")
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    record(name, text);
}

void record(const std::string &name, uint64_t value) { record(name, std::to_string(value)); }

// A line of the compression and decoding tables: bytes, MB/s and a note.
void table_line(const char *what, uint64_t bytes, double mbs, const std::string &note, const std::string &bytes_name,
                const std::string &mbps_name)
{
    std::printf("  %-40s %12llu %10.1f  %s\n", what, (unsigned long long)bytes, mbs, note.c_str());
    // An empty bytes_name leaves the size out of the results file. Callers use that where the size
    // is already recorded under another name or is just the corpus size.
    if (!bytes_name.empty())
        record(bytes_name, bytes);
    record(mbps_name, mbs);
}

// ---- paired comparisons ----

struct Comparison {
    double ours_seconds = 1e30, theirs_seconds = 1e30;
    double ratio_min = 0, ratio_median = 0;  // our speed / theirs
};

// Either side runs first in turn (ours in pairs 0, 2, 4 and 6), so neither gains steadily from
// caches the other has warmed. The best times may come from different pairs, so dividing the two
// reported speeds need not give any of the ratios.
Comparison compare(const std::function<void()> &ours, const std::function<void()> &theirs)
{
    Comparison c;
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        double o, t;
        if (i % 2 == 0) {
            o = seconds_once(ours);
            t = seconds_once(theirs);
        } else {
            t = seconds_once(theirs);
            o = seconds_once(ours);
        }
        c.ours_seconds = std::min(c.ours_seconds, o);
        c.theirs_seconds = std::min(c.theirs_seconds, t);
        // Speed is the inverse of time, so ours / theirs in speed is theirs / ours in seconds: o =
        // 0.5 and t = 1.0 give 2.0, ours twice as fast.
        ratios.push_back(t / o);
    }
    std::sort(ratios.begin(), ratios.end());
    c.ratio_min = ratios.front();
    c.ratio_median = ratios[ratios.size() / 2];
    return c;
}

// Writes two results, the given name with _ratio_min and with _ratio_median. The empty strings
// fill the bytes and MB/s columns so that the text lines up with table_line's notes.
void ratio_line(const char *what, const Comparison &c, const std::string &name)
{
    std::printf("  %-40s %12s %10s  min %.2f, median %.2f of %d pairs\n", what, "", "", c.ratio_min, c.ratio_median,
                pairs);
    record(name + "_ratio_min", c.ratio_min, "%.3f");
    record(name + "_ratio_median", c.ratio_median, "%.3f");
}

// ---- the core's decoder, through decode_member as testing a member runs it ----

void start_core()
{
    host_start_runtime();
    build_crc32_table();
    allocate_run_buffers();
    comment_buffer = alloc_far(comment_size);
    options.no_progress = 1;  // no drawing: figures only
}

// Stands in for an archive's headers: the four vectors of numbers and methods are parallel, and
// entry i holds what decode_all needs to build the header of member i. Keeping them in memory
// leaves header parsing out of the decoding time.
struct PackedCorpus {
    std::string path;                  // all members' data, one after another
    std::vector<uint32_t> offsets, sizes, originals, crcs;
    std::vector<uint8_t> methods;
};

// packed must have one entry for each corpus file, in the same order. The stream closes on return,
// which flushes the data, so decode_all can open the path straight away.
PackedCorpus write_packed(const Corpus &c, const std::vector<Bytes> &packed, const std::string &path)
{
    PackedCorpus p;
    p.path = path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint32_t at = 0;
    for (size_t i = 0; i < c.files.size(); ++i) {
        // A tie counts as stored: a 100-byte file that packs to 100 bytes is written as it is. An
        // empty file is stored too, since any packed size is at least 0.
        bool stored = packed[i].size() >= c.files[i].size();
        const Bytes &data = stored ? c.files[i] : packed[i];
        out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
        p.offsets.push_back(at);
        p.sizes.push_back(uint32_t(data.size()));
        p.originals.push_back(uint32_t(c.files[i].size()));
        // Taken over the original bytes, not the packed ones, because the decoder's CRC register
        // is compared after decompression.
        p.crcs.push_back(kov::crc32_of(c.files[i]));
        // Compressed data is marked method 1 whichever method made it, including the profiler
        // mode's default of 2.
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
        member_output.file = nullptr;
        member_input = MemberInput{archive_file, nullptr, nullptr, header.compressed_size, nullptr,
                                   header.original_size};
        decode_member(header.method == 0 ? MemberData::stored : MemberData::compressed, false);
        good = good && ~crc_register == p.crcs[i] && member_input.left == 0;
    }
    close_stream(archive_file);
    archive_file = nullptr;
    return good;
}

Bytes read_whole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The same members decoded from memory, as libdeflate's are: the decoders alone.
bool decode_all_from_memory(const PackedCorpus &p, const Bytes &data)
{
    bool good = true;
    for (size_t i = 0; i < p.offsets.size(); ++i) {
        header = FileHeader{};
        header.method = p.methods[i];
        header.original_size = int32_t(p.originals[i]);
        header.compressed_size = int32_t(p.sizes[i]);
        member_output.file = nullptr;
        const uint8_t *start = data.data() + p.offsets[i];
        member_input = MemberInput{nullptr, start, start + p.sizes[i], header.compressed_size, nullptr,
                                   header.original_size};
        decode_member(header.method == 0 ? MemberData::stored : MemberData::compressed, false);
        good = good && ~crc_register == p.crcs[i] && member_input.left == 0;
    }
    return good;
}

// Our decoder reads a stream: its input goes to a file in memory where there is one.
std::string memory_file(const std::string &work, const std::string &name)
{
    std::string shm = "/dev/shm/kovbench-" + std::to_string(getpid()) + "-" + name;
    std::ofstream probe(shm, std::ios::binary | std::ios::trunc);
    if (probe.good())
        return shm;
    return work + "/" + name;
}

// ---- gzip, zlib and libdeflate ----

std::vector<Bytes> gzip_all(const Corpus &c, int level)
{
    std::vector<Bytes> out;
    for (const Bytes &f : c.files) {
        // compressBound allows for zlib's small wrapper, and the extra 64 bytes leave room for the
        // larger gzip one. The buffer therefore holds the whole output and a single deflate call
        // with Z_FINISH is enough.
        uLongf size = compressBound(uLong(f.size())) + 64;
        Bytes packed(size);
        z_stream z{};
        // 31 is 15, the largest window of 32 KB, plus 16, which asks zlib for a gzip header and
        // trailer. 9 is the highest memory level.
        deflateInit2(&z, level, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
        z.next_in = const_cast<Bytef *>(f.data());
        z.avail_in = uInt(f.size());
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        // Cuts the buffer from its worst-case size to what was written; total_out has to be read
        // before deflateEnd releases the stream.
        packed.resize(z.total_out);
        deflateEnd(&z);
        out.push_back(std::move(packed));
    }
    return out;
}

// Both check the gzip trailer's CRC-32.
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
    // One decompressor serves the whole pass, so its allocation is spread over all members,
    // whereas inflate_all sets up a new zlib state for each.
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

// ---- whole programs ----

// Runs a command with the corpus files appended; its exit status (-1 when it did not
// end normally). Standard output goes to `output` when given, else with standard
// error to /dev/null.
int run_command(const std::vector<std::string> &command, const std::vector<std::string> &files,
                const std::string &output)
{
    std::fflush(stdout);  // else the child's freopen writes what is buffered once more
    pid_t child = fork();
    if (child == 0) {
        std::vector<char *> argv;
        for (const std::string &a : command)
            argv.push_back(const_cast<char *>(a.c_str()));
        for (const std::string &f : files)
            argv.push_back(const_cast<char *>(f.c_str()));
        // execvp finds the end of the arguments by this null pointer. The others point into the
        // caller's strings, which the child has as its own copy.
        argv.push_back(nullptr);
        FILE *o = std::freopen(output.empty() ? "/dev/null" : output.c_str(), "wb", stdout);
        FILE *e = std::freopen("/dev/null", "wb", stderr);
        (void)o;
        (void)e;
        execvp(argv[0], argv.data());
        // Reached when execvp fails; 127 is the shell's code for a command not found. _exit skips
        // the flushing of stdio, so results lines still buffered from the parent aren't written a
        // second time.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status and gives -1, so a caller testing for 0 sees a
    // crash as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint64_t file_size(const std::string &path) { return fs::exists(path) ? fs::file_size(path) : 0; }

// Whether `kovpack create` takes a thread count: it makes a one-file archive with -j 1.
bool kovpack_takes_threads(const std::string &kovpack, const std::string &work, const std::string &sample)
{
    std::string probe = work + "/threads-probe.kov";
    // A probe left by an earlier run would otherwise satisfy the exists test below.
    fs::remove(probe);
    return run_command({kovpack, "create", "-j", "1", probe, sample}, {}, "") == 0 && fs::exists(probe);
}

// ---- the envelope check over a sealed archive of the corpus ----

struct SealedCorpus {
    std::string path;
    // Serves as both the place verify_envelope is told to look and the byte count for its speed.
    // It is larger than the corpus, as member headers are digested too.
    uint32_t position = 0;  // of the envelope: the bytes digested
};

// The members are stored, not compressed, so the digested length stays close to the corpus size.
// Sealing comes before writing, so the file on disk includes the envelope.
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
    // The stream is put back before returning, because standard_output is a global the rest of the
    // core shares.
    Stream *shown = standard_output;
    standard_output = open_stream("/dev/null", "wb");
    archive_file = open_stream(sealed.path.c_str(), "rb");
    stream_set_buffer(archive_file, 8192);
    // Zeroed so that the comparison below reads an empty string if nothing is filled in. The
    // expected text is the one write_sealed passed to seal_file.
    char text[80] = {};
    bool good = verify_envelope(archive_file, sealed.position, text) == 0 && std::string(text) == "kovbench";
    close_stream(archive_file);
    archive_file = nullptr;
    close_stream(standard_output);
    standard_output = shown;
    return good;
}

// ---- CRC-32 ----

volatile uint32_t crc_sink;  // keeps the folds from being optimised away

// Folds each buffer in one call (from the preset), `rounds` times.
void crc_ours(const std::vector<std::pair<const uint8_t *, uint32_t>> &buffers, int rounds)
{
    uint32_t sum = 0;
    for (int r = 0; r < rounds; ++r)
        for (const auto &[data, size] : buffers)
            sum ^= crc32_continue(crc32_preset, data, size);
    crc_sink = sum;
}

void crc_libdeflate(const std::vector<std::pair<const uint8_t *, uint32_t>> &buffers, int rounds)
{
    uint32_t sum = 0;
    for (int r = 0; r < rounds; ++r)
        for (const auto &[data, size] : buffers)
            sum ^= ~libdeflate_crc32(0, data, size);
    crc_sink = sum;
}

// A comparison of the two on the same buffers, after one warm-up run of each (so
// that neither side's first run brings the data into the caches for the other).
Comparison compare_crc(const std::vector<std::pair<const uint8_t *, uint32_t>> &buffers, int rounds)
{
    crc_ours(buffers, 1);
    crc_libdeflate(buffers, 1);
    return compare([&] { crc_ours(buffers, rounds); }, [&] { crc_libdeflate(buffers, rounds); });
}

// Buffers of `size` bytes one after another in the first MB of `joined` (at every
// alignment an odd size gives), and rounds enough that some 32 MB go through.
std::vector<std::pair<const uint8_t *, uint32_t>> buffers_of(const Bytes &joined, uint32_t size, int &rounds)
{
    std::vector<std::pair<const uint8_t *, uint32_t>> buffers;
    for (uint64_t at = 0; at + size <= std::min<uint64_t>(joined.size(), 1 << 20); at += size)
        buffers.push_back({joined.data() + at, size});
    uint64_t per_round = uint64_t(buffers.size()) * size;
    rounds = int(std::max<uint64_t>(1, (32u << 20) / per_round));
    return buffers;
}

// The CRC-32 rows: fixed buffer sizes, then each corpus file one buffer; with
// `sweep`, every size from 16 bytes to 1 MB first. False when the values differ.
bool crc_figures(const Corpus &corpus, bool sweep)
{
    Bytes joined;
    for (const Bytes &f : corpus.files)
        joined.insert(joined.end(), f.begin(), f.end());
    std::vector<std::pair<const uint8_t *, uint32_t>> every_file;
    for (const Bytes &f : corpus.files)
        every_file.push_back({f.data(), uint32_t(f.size())});
    uint32_t ours_check = 0, libdeflate_check = 0, zlib_check = 0;
    for (const Bytes &f : corpus.files) {
        ours_check ^= ~crc32_continue(crc32_preset, f.data(), uint32_t(f.size()));
        libdeflate_check ^= libdeflate_crc32(0, f.data(), f.size());
        zlib_check ^= uint32_t(crc32(0, f.data(), uInt(f.size())));
    }
    bool crc_good = ours_check == libdeflate_check && ours_check == zlib_check;
    std::printf("CRC-32 (MB/s; ours crc32_continue, theirs libdeflate_crc32, on the same buffers)%s\n",
                crc_good ? "" : " MISMATCH");
    if (sweep)
        for (uint32_t size : {1u, 3u, 8u, 15u, 16u, 17u, 31u, 32u, 48u, 63u, 64u, 65u, 100u, 127u, 128u, 200u, 255u,
                              256u, 300u, 511u, 512u, 1000u, 1500u, 2048u, 3000u, 4096u, 6000u, 8192u, 10000u, 16384u,
                              30000u, 65536u, 100000u, 262144u, 1u << 20}) {
            int rounds;
            auto buffers = buffers_of(joined, size, rounds);
            Comparison c = compare_crc(buffers, rounds);
            uint64_t total = uint64_t(buffers.size()) * size * uint64_t(rounds);
            std::printf("  %8u B  ours %8.0f  libdeflate %8.0f  ratio min %.2f, median %.2f\n", size,
                        mb_per_s(total, c.ours_seconds), mb_per_s(total, c.theirs_seconds), c.ratio_min,
                        c.ratio_median);
        }
    struct Size {
        const char *label, *name;
        uint32_t bytes;
    };
    const Size sizes[] = {{"4 KB buffers", "4k", 4096}, {"64 KB buffers", "64k", 65536}, {"1 MB buffers", "1m", 1 << 20}};
    for (const Size &size : sizes) {
        int rounds;
        auto buffers = buffers_of(joined, size.bytes, rounds);
        Comparison c = compare_crc(buffers, rounds);
        uint64_t total = uint64_t(buffers.size()) * size.bytes * uint64_t(rounds);
        std::printf("  %-16s ours %8.0f  libdeflate %8.0f  ratio min %.2f, median %.2f\n", size.label,
                    mb_per_s(total, c.ours_seconds), mb_per_s(total, c.theirs_seconds), c.ratio_min, c.ratio_median);
        record(std::string("crc_ours_mbps_") + size.name, mb_per_s(total, c.ours_seconds), "%.0f");
        record(std::string("crc_libdeflate_mbps_") + size.name, mb_per_s(total, c.theirs_seconds), "%.0f");
        record(std::string("crc_") + size.name + "_ratio_min", c.ratio_min, "%.3f");
        record(std::string("crc_") + size.name + "_ratio_median", c.ratio_median, "%.3f");
    }
    // Every file in turn, the corpus over again until some 100 MB have gone through (one
    // pass takes under a millisecond, too short a time to take alone on a shared machine).
    int corpus_rounds = int(std::max<uint64_t>(1, (100u << 20) / std::max<uint64_t>(1, corpus.bytes)));
    Comparison whole = compare_crc(every_file, corpus_rounds);
    uint64_t corpus_total = corpus.bytes * uint64_t(corpus_rounds);
    double zlib_crc_seconds = seconds([&] {
        uint32_t sum = 0;
        for (const Bytes &f : corpus.files)
            sum ^= uint32_t(crc32(0, f.data(), uInt(f.size())));
        crc_sink = sum;
    });
    std::printf("  %-16s ours %8.0f  libdeflate %8.0f  ratio min %.2f, median %.2f  (each file one buffer)\n",
                "whole corpus", mb_per_s(corpus_total, whole.ours_seconds), mb_per_s(corpus_total, whole.theirs_seconds),
                whole.ratio_min, whole.ratio_median);
    std::printf("  %-16s zlib %8.0f\n", "whole corpus", mb_per_s(corpus.bytes, zlib_crc_seconds));
    record("crc_ours_mbps", mb_per_s(corpus_total, whole.ours_seconds), "%.0f");
    record("crc_libdeflate_mbps", mb_per_s(corpus_total, whole.theirs_seconds), "%.0f");
    record("crc_corpus_ratio_min", whole.ratio_min, "%.3f");
    record("crc_corpus_ratio_median", whole.ratio_median, "%.3f");
    record("crc_zlib_mbps", mb_per_s(corpus.bytes, zlib_crc_seconds), "%.0f");
    record("crc_check", crc_good ? "same" : "MISMATCH");
    std::printf("\n");
    return crc_good;
}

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
        PackedCorpus p = write_packed(corpus, quick, memory_file(work, "members.bin"));
        int rounds = argc > 5 ? std::atoi(argv[5]) : 10;
        double s = seconds_once([&] {
            for (int i = 0; i < rounds; ++i)
                decode_all(p);
        });
        std::printf("decoding: %.1f MB/s\n", mb_per_s(uint64_t(rounds) * corpus.bytes, s));
        fs::remove(p.path);
        return 0;
    }
    if (argc > 3 && std::string(argv[3]) == "crc") {
        // The CRC-32 rows alone, with a sweep of buffer sizes.
        int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
        bool good = true;
        for (int r = 0; r < rounds; ++r)
            good = crc_figures(corpus, true) && good;
        return good ? 0 : 1;
    }
    if (argc > 3 && std::string(argv[3]) == "pair") {
        // The decoding comparison alone, repeated: its spread across rounds.
        std::vector<Bytes> best;
        for (const Bytes &f : corpus.files)
            best.push_back(kov::compress_data(f, 1));
        PackedCorpus p = write_packed(corpus, best, memory_file(work, "members.bin"));
        std::vector<Bytes> gz = gzip_all(corpus, 9);
        Bytes data = read_whole(p.path);
        bool good = decode_all_from_memory(p, data) && decode_all(p) && libdeflate_all(corpus, gz, scratch);
        int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
        for (int r = 0; r < rounds; ++r) {
            Comparison m = compare([&] { decode_all_from_memory(p, data); }, [&] { libdeflate_all(corpus, gz, scratch); });
            Comparison s = compare([&] { decode_all(p); }, [&] { libdeflate_all(corpus, gz, scratch); });
            std::printf("round %d: from memory %.1f MB/s, through a stream %.1f MB/s, libdeflate %.1f MB/s; "
                        "ratio min/median %.3f/%.3f from memory, %.3f/%.3f through a stream%s\n",
                        r + 1, mb_per_s(corpus.bytes, m.ours_seconds), mb_per_s(corpus.bytes, s.ours_seconds),
                        mb_per_s(corpus.bytes, m.theirs_seconds), m.ratio_min, m.ratio_median, s.ratio_min,
                        s.ratio_median, good ? "" : " FAILED");
        }
        fs::remove(p.path);
        return good ? 0 : 1;
    }
    std::string results_path = argc > 3 ? argv[3] : (fs::path(work).parent_path() / "results.tsv").string();
    std::string dos_dir = argc > 4 ? argv[4] : (fs::path(work).parent_path() / "dos").string();
    results = std::fopen(results_path.c_str(), "w");
    if (results == nullptr)
        std::fprintf(stderr, "kovbench: cannot write %s\n", results_path.c_str());

    std::printf("Corpus: %zu files, %.1f MB (%.1f MB text from %s and %s; binaries %s and %s)\n",
                corpus.files.size(), corpus.bytes / 1e6, corpus.text_bytes / 1e6, corpus.roots[0].c_str(),
                corpus.roots[1].c_str(), binaries[0], binaries[1]);
    std::printf("Anchor: libdeflate %s (static, built from its release tarball)\n\n", LIBDEFLATE_VERSION_STRING);
    record("corpus_files", uint64_t(corpus.files.size()));
    record("corpus_bytes", corpus.bytes);
    record("corpus_text_folders", corpus.roots[0] + " " + corpus.roots[1]);
    record("libdeflate_version", LIBDEFLATE_VERSION_STRING);

    // ---- compression ----
    // Sizes in-process, each member stored when compression does not shrink it.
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
        gzip_seconds[level] =
            seconds([&] { run_command({"gzip", "-c", "-n", "-" + std::to_string(level)}, corpus.paths, out); });
        gzip_bytes[level] = file_size(out) - 18 * corpus.files.size();
    }

    // The whole program; -m1 is slow, so one run each.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool takes_threads = kovpack_takes_threads(kovpack, work, corpus.paths.front());
    std::string archive = work + "/corpus.kov";
    bool kovpack_good = true;
    auto kovpack_create = [&](const std::vector<std::string> &options, int runs) {
        std::vector<std::string> command = {kovpack, "create"};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(archive);
        return seconds([&] { kovpack_good = run_command(command, corpus.inputs, "") == 0 && kovpack_good; }, runs);
    };
    double m1_one_seconds, m1_all_seconds;
    uint64_t m1_archive_bytes;
    std::string m1_one_label, m1_all_label, threads_note;
    if (takes_threads) {
        m1_one_seconds = kovpack_create({"-m", "1", "-j", "1"}, 1);
        m1_archive_bytes = file_size(archive);
        m1_all_seconds = kovpack_create({"-m", "1", "-j", std::to_string(threads)}, 1);
        m1_one_label = "kovpack create -m 1 -j 1";
        m1_all_label = "kovpack create -m 1 -j " + std::to_string(threads);
    } else {
        m1_one_seconds = m1_all_seconds = kovpack_create({"-m", "1"}, 1);
        m1_archive_bytes = file_size(archive);
        m1_one_label = m1_all_label = "kovpack create -m 1";
        threads_note = "(no -j yet: one run for both)";
    }
    double m2_seconds = kovpack_create({"-m", "2"}, repeats);
    uint64_t m2_archive_bytes = file_size(archive);
    double m3_seconds = kovpack_create({"-m", "3"}, repeats);
    uint64_t m3_archive_bytes = file_size(archive);

    std::printf("  %-40s %12s %10s\n", "", "bytes", "MB/s");
    std::printf("Compression in-process (data bytes, corpus MB/s)\n");
    table_line("kovpack -m1 (best)", packed_bytes[1], mb_per_s(corpus.bytes, packed_seconds[1]), "", "m1_bytes",
               "m1_inprocess_mbps");
    table_line("kovpack -m2 (lazy)", packed_bytes[2], mb_per_s(corpus.bytes, packed_seconds[2]), "", "m2_bytes",
               "m2_inprocess_mbps");
    table_line("kovpack -m3 (fast)", packed_bytes[3], mb_per_s(corpus.bytes, packed_seconds[3]), "", "m3_bytes",
               "m3_inprocess_mbps");
    table_line("gzip -9", gzip_bytes[9], mb_per_s(corpus.bytes, gzip_seconds[9]), "(whole program, one thread)",
               "gzip9_bytes", "gzip9_mbps");
    table_line("gzip -6", gzip_bytes[6], mb_per_s(corpus.bytes, gzip_seconds[6]), "(whole program, one thread)",
               "gzip6_bytes", "gzip6_mbps");
    double against_gzip = 100.0 * (double(packed_bytes[1]) - double(gzip_bytes[9])) / double(gzip_bytes[9]);
    std::printf("  -m1 against gzip -9: %+.2f%%\n", against_gzip);
    record("m1_vs_gzip9_percent", against_gzip, "%+.2f");
    std::printf("Compression by the whole program (archive bytes with headers, corpus MB/s)\n");
    table_line(m1_one_label.c_str(), m1_archive_bytes, mb_per_s(corpus.bytes, m1_one_seconds), threads_note,
               "m1_archive_bytes", "m1_mbps_1thread");
    table_line(m1_all_label.c_str(), m1_archive_bytes, mb_per_s(corpus.bytes, m1_all_seconds), threads_note, "",
               "m1_mbps_all_threads");
    table_line("kovpack create -m 2", m2_archive_bytes, mb_per_s(corpus.bytes, m2_seconds), "", "m2_archive_bytes",
               "m2_mbps");
    table_line("kovpack create -m 3", m3_archive_bytes, mb_per_s(corpus.bytes, m3_seconds), "", "m3_archive_bytes",
               "m3_mbps");
    // A set of diskettes against the same installer in one file, the same threads.
    std::string volumes_dir = work + "/volumes";
    auto volume_bytes = [&] {
        uint64_t bytes = 0;
        for (const auto &entry : fs::directory_iterator(volumes_dir))
            bytes += entry.file_size();
        return bytes;
    };
    double single_seconds = kovpack_create({}, repeats);
    uint64_t single_bytes = file_size(archive);
    double volumes_seconds = seconds([&] {
        fs::remove_all(volumes_dir);
        fs::create_directories(volumes_dir);
        std::vector<std::string> command = {kovpack, "create", "--volume-size", "1440K", volumes_dir + "/SET.KOV"};
        kovpack_good = run_command(command, corpus.inputs, "") == 0 && kovpack_good;
    });
    uint64_t volumes_bytes = volume_bytes();
    size_t volume_count = size_t(std::distance(fs::directory_iterator(volumes_dir), fs::directory_iterator()));
    table_line("kovpack create (one file)", single_bytes, mb_per_s(corpus.bytes, single_seconds), "", "single_bytes",
               "single_mbps");
    table_line("kovpack create --volume-size 1440K", volumes_bytes, mb_per_s(corpus.bytes, volumes_seconds),
               "(" + std::to_string(volume_count) + " volumes)", "volumes_bytes", "volumes_mbps");
    std::printf("  volumes %.2f s, one file %.2f s: %.2fx\n", volumes_seconds, single_seconds,
                volumes_seconds / single_seconds);
    record("single_seconds", single_seconds, "%.2f");
    record("volumes_seconds", volumes_seconds, "%.2f");
    record("volumes_vs_single", volumes_seconds / single_seconds, "%.2f");
    record("volumes_count", uint64_t(volume_count));
    if (!kovpack_good)
        std::printf("  kovpack create FAILED\n");
    record("kovpack_takes_threads", takes_threads ? "yes" : "no");
    record("threads", uint64_t(threads));
    std::printf("\n");

    // ---- decoding, CRC-32 checked on every side ----
    // Each side decodes from memory; ours also through a stream over the same bytes,
    // as testing an archive reads it (the seeks and reads of each member included).
    std::string members = memory_file(work, "members.bin");
    PackedCorpus ours = write_packed(corpus, packed[1], members);
    Bytes member_bytes = read_whole(members);
    bool ours_good = decode_all_from_memory(ours, member_bytes);
    bool stream_good = decode_all(ours);
    std::vector<Bytes> gz = gzip_all(corpus, 9);
    bool zlib_good = inflate_all(corpus, gz, scratch);
    bool libdeflate_good = libdeflate_all(corpus, gz, scratch);
    auto ours_from_memory = [&] { decode_all_from_memory(ours, member_bytes); };
    Comparison with_libdeflate = compare(ours_from_memory, [&] { libdeflate_all(corpus, gz, scratch); });
    Comparison with_zlib = compare(ours_from_memory, [&] { inflate_all(corpus, gz, scratch); });
    Comparison streamed = compare([&] { decode_all(ours); }, [&] { libdeflate_all(corpus, gz, scratch); });
    bool in_memory = members.rfind("/dev/shm/", 0) == 0;
    std::printf("Decoding in memory (decoded MB/s, CRC-32 checked)\n");
    table_line("ours (decode_member, -m1 data)", corpus.bytes, mb_per_s(corpus.bytes, with_libdeflate.ours_seconds),
               ours_good ? "" : "FAILED", "", "decode_ours_mbps");
    table_line("libdeflate (gzip -9 data)", corpus.bytes, mb_per_s(corpus.bytes, with_libdeflate.theirs_seconds),
               libdeflate_good ? "" : "FAILED", "", "decode_libdeflate_mbps");
    table_line("zlib inflate (gzip -9 data)", corpus.bytes, mb_per_s(corpus.bytes, with_zlib.theirs_seconds),
               zlib_good ? "" : "FAILED", "", "decode_zlib_mbps");
    ratio_line("ours / libdeflate", with_libdeflate, "decode_vs_libdeflate");
    ratio_line("ours / zlib", with_zlib, "decode_vs_zlib");
    table_line(in_memory ? "ours through a stream (a file in /dev/shm)" : "ours through a stream (a file on disk)",
               corpus.bytes, mb_per_s(corpus.bytes, streamed.ours_seconds), stream_good ? "" : "FAILED", "",
               "decode_stream_mbps");
    ratio_line("ours through a stream / libdeflate", streamed, "decode_stream_vs_libdeflate");
    record("decode_stream_in_memory", in_memory ? "yes" : "no");
    fs::remove(members);
    std::printf("\n");

    bool crc_good = crc_figures(corpus, false);

    // ---- the envelope check ----
    SealedCorpus sealed = write_sealed(corpus, work + "/sealed.kov");
    bool envelope_good = verify_sealed(sealed);
    double envelope_seconds = seconds([&] { verify_sealed(sealed); });
    std::printf("Envelope check (MB/s of the file before the envelope, buffer of 8192 bytes)\n");
    table_line("verify_envelope", sealed.position, mb_per_s(sealed.position, envelope_seconds),
               envelope_good ? "" : "FAILED", "envelope_bytes", "envelope_mbps");
    std::printf("\n");

    // ---- the DOS programs ----
    std::printf("DOS programs (bytes)\n");
    for (const char *program : {"KOVSFXV", "KOVSFX"}) {
        std::string path = dos_dir + "/" + program + ".EXE";
        std::string name = std::string(program == std::string("KOVSFXV") ? "kovsfxv" : "kovsfx") + "_exe_bytes";
        if (fs::exists(path)) {
            std::printf("  %-40s %12llu\n", (std::string(program) + ".EXE").c_str(),
                        (unsigned long long)fs::file_size(path));
            record(name, uint64_t(fs::file_size(path)));
        } else {
            std::printf("  %-40s %12s\n", (std::string(program) + ".EXE").c_str(), "n/a");
            record(name, "n/a");
        }
    }
    if (results != nullptr)
        std::fclose(results);
    return ours_good && stream_good && zlib_good && libdeflate_good && crc_good && kovpack_good && envelope_good ? 0 : 1;
}
