// decode_harness.cpp -- decode_member on a member in memory or in a scratch file.
#include "decode_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "archive/header_reader.h"
#include "console/progress.h"
#include "crypt/decryption.h"
#include "decode/code_tables.h"
#include "decode/crc32.h"
#include "decode/lz_decoder.h"
#include "decode/member_decoder.h"
#include "dos/file_services.h"
#include "extract/extract_member.h"
#include "full/options.h"

// The full self-extractor's modules under test.
using namespace full;

namespace harness {

namespace {

// Runs one member through the decoder and gathers what comes out: the global header is filled from
// a DecodeSetup, member_input is aimed at memory or at a scratch file, the output goes to another
// scratch file, and the results end up in a DecodeRun. The header has to be filled before the
// input is set up, because the count, the decryption and the original size are taken from it.
// input_from_memory and begin_decoding offer the same setup in pieces, in that order. Everything
// works on the program's globals and on static tables here, so only one decoding can run at a
// time.
Bytes read_whole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_whole(const std::string &path, const Bytes &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

// options.password still points here after decode_bytes returns, so the text needs static storage.
// snprintf cuts a password longer than 127 characters.
char password_store[128];

// What the full program's decode_member hands the decoder.
const MemberSink program_sink = {write_member_data, show_progress};
uint8_t window[lz_window_size];
uint16_t symbol_cells[main_table_size];
uint16_t small_cells[small_table_size];
Bytes held;  // what input_from_memory points at

FarPtr far_cells(uint16_t *cells)
{
    FarPtr p = far_null();
    p.address = reinterpret_cast<uint8_t *>(cells);
    return p;
}

// The count comes from the header and not from size, so the two can disagree: with missing = 2 the
// decoder is promised two bytes more than memory_end allows. Resetting the whole struct first
// drops a stream left by an earlier run.
void point_at(const uint8_t *bytes, size_t size)
{
    member_input = MemberInput{};
    member_input.memory = bytes;
    member_input.memory_end = bytes + size;
    member_input.left = header.compressed_size;
    member_input.decrypt = header.garbled ? decrypt_bytes : nullptr;
    member_input.original_size = header.original_size;
}

}  // namespace

void input_from_memory(const Bytes &bytes)
{
    // The copy lets a caller pass a temporary, since member_input keeps raw pointers that are read
    // after this returns.
    held = bytes;
    point_at(held.data(), held.size());
}

void begin_decoding()
{
    symbol_table = far_cells(symbol_cells);
    small_table = far_cells(small_cells);
    begin_lz_decoding(window, program_sink);
}

bool DecodeRun::ok(const Bytes &expected) const
{
    return output == expected && crc == kov::crc32_of(expected) && compressed_left == 0;
}

std::string scratch_path(const std::string &name)
{
    // ctest runs tests as parallel processes: one folder each.
    static const std::string folder = [] {
        std::string f = testing::TempDir() + "kov_decode_" + std::to_string(getpid());
        mkdir(f.c_str(), 0755);
        return f;
    }();
    return folder + "/" + name;
}

void open_archive(const Bytes &file, const std::string &name)
{
    std::string path = scratch_path(name);
    write_whole(path, file);
    // archive_file must be null or an open stream here, which is why code that closes it also sets
    // it to null.
    if (archive_file != nullptr)
        close_stream(archive_file);
    archive_file = open_stream(path.c_str(), "rb");
}

DecodeRun decode_bytes(const Bytes &data, const DecodeSetup &setup)
{
    header = FileHeader{};
    header.method = setup.method;
    header.file_type = 0;
    header.host_os = 0;
    header.original_size = setup.original_size;
    header.compressed_size = int32_t(data.size()) + setup.missing;
    header.garbled = setup.password.empty() ? 0 : 1;
    // prepare_decryption is given only the modifier; the password and the encryption version
    // travel through globals and are set before it.
    if (header.garbled) {
        std::snprintf(password_store, sizeof password_store, "%s", setup.password.c_str());
        options.password = password_store;
        main_header.encryption_version = 1;
        prepare_decryption(setup.modifier);
    }
    // Garbage behind the member's data, unless the data is to end short.
    Bytes bytes = data;
    const char trailer[] = "TRAILING GARBAGE";
    // A decoder that reads past its count picks up these 17 bytes (the text and its NUL) instead
    // of hitting the end. With missing above 0 the input really runs out before the count does.
    if (setup.missing == 0)
        bytes.insert(bytes.end(), trailer, trailer + sizeof trailer);
    if (setup.from_file) {
        Bytes file(setup.lead, 0xA5);
        file.insert(file.end(), bytes.begin(), bytes.end());
        open_archive(file, "member.bin");
        stream_seek(archive_file, setup.lead, seek_from_start);
        // This sets the count and the decryption from the header with no memory range. The stream
        // is assigned afterwards because point_at clears the struct.
        point_at(nullptr, 0);
        member_input.stream = archive_file;
    } else {
        point_at(bytes.data(), bytes.size());
    }
    std::string out_path = scratch_path("output.bin");
    member_output.file = open_stream(out_path.c_str(), "wb");

    DecodeRun run;
    {
        CapturedOutput captured;
        symbol_table = far_cells(symbol_cells);
        small_table = far_cells(small_cells);
        if (setup.symbol_loop != nullptr) {
            // decode_member's steps around a chosen loop.
            member_output.progress_total = header.original_size;
            crc_register = crc32_preset;
            if (!decode_lz_member_with(window, program_sink, setup.symbol_loop))
                report_bad_table();
            show_progress(header.original_size);
            skip_unread_input();
        } else {
            decode_member(setup.method == 0 ? MemberData::stored : MemberData::compressed, false);
        }
        run.printed = captured.text();
    }
    run.crc = ~crc_register;
    run.compressed_left = member_input.left;
    if (setup.from_file) {
        // With the default lead of 37, a stream standing at 47 gives 10, the same figure a run
        // from memory gives after 10 bytes.
        run.end_position = stream_tell(archive_file) - setup.lead;
        close_stream(archive_file);
        archive_file = nullptr;
    } else {
        run.end_position = int32_t(member_input.memory - bytes.data());
    }
    // Closing comes before reading back, so that bytes still buffered in the stream reach the
    // file.
    close_stream(member_output.file);
    member_output.file = nullptr;
    run.output = read_whole(out_path);
    return run;
}

DecodeRun decode_spec(const kov::MemberSpec &member, const DecodeSetup &setup)
{
    DecodeSetup s = setup;
    s.method = member.method;
    // Without a recorded original size the size of the packed data is used, which is right for a
    // stored member, where the two are equal.
    s.original_size = int32_t(member.original_size.value_or(uint32_t(member.data.size())));
    return decode_bytes(member.data, s);
}

Bytes bit_string(const std::string &bits)
{
    Bytes out;
    unsigned used = 0;
    for (char c : bits) {
        if (c != '0' && c != '1')
            continue;
        // A fresh zero byte starts at every eighth bit, so unused low bits stay 0: "101" gives
        // 0x80 | 0x20 = 0xA0.
        if (used % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= uint8_t(0x80u >> (used % 8));
        ++used;
    }
    return out;
}

std::string bits_of(uint32_t value, unsigned n)
{
    std::string text;
    // Testing before the decrement lets the unsigned index run from n - 1 down to 0 without
    // wrapping: bits_of(5, 4) gives "0101 ". The closing blank separates fields when texts are
    // joined.
    for (unsigned i = n; i-- > 0;)
        text += (value >> i) & 1u ? '1' : '0';
    return text + ' ';
}

CapturedOutput::CapturedOutput() : path_(scratch_path("stdout.txt"))
{
    // The core's stream and stdio buffer separately. Both are flushed before descriptor 1 is
    // swapped, or earlier text would land in the capture file.
    stream_flush(standard_output);
    std::fflush(stdout);
    saved_ = dup(1);
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    ::close(fd);
}

std::string CapturedOutput::text()
{
    // Only the first call ends the capture, flushing while descriptor 1 still leads to the file;
    // later calls just read the file again. The destructor calls this too, so standard output
    // comes back even if nobody asked for the text.
    if (!done_) {
        stream_flush(standard_output);
        dup2(saved_, 1);
        ::close(saved_);
        done_ = true;
    }
    Bytes bytes = read_whole(path_);
    return std::string(bytes.begin(), bytes.end());
}

CapturedOutput::~CapturedOutput() { text(); }

}  // namespace harness
