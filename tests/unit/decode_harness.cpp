// decode_harness.cpp -- decode_member on a member written to a scratch file.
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

char password_store[128];

// What the full program's decode_member hands the decoder.
const MemberSink program_sink = {write_member_data, show_progress, decrypt_bytes};
uint8_t window[lz_window_size];

}  // namespace

void begin_decoding() { begin_lz_decoding(window, program_sink); }

void end_decoding() { end_lz_decoding(); }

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
    if (archive_file != nullptr)
        close_stream(archive_file);
    archive_file = open_stream(path.c_str(), "rb");
}

DecodeRun decode_bytes(const Bytes &data, const DecodeSetup &setup)
{
    Bytes file(setup.lead, 0xA5);
    file.insert(file.end(), data.begin(), data.end());
    const char trailer[] = "TRAILING GARBAGE";
    if (setup.missing == 0)
        file.insert(file.end(), trailer, trailer + sizeof trailer);
    open_archive(file, "member.bin");
    stream_seek(archive_file, setup.lead, seek_from_start);

    header = FileHeader{};
    header.method = setup.method;
    header.file_type = 0;
    header.host_os = 0;
    header.original_size = setup.original_size;
    header.compressed_size = int32_t(data.size()) + setup.missing;
    header.garbled = setup.password.empty() ? 0 : 1;
    if (header.garbled) {
        std::snprintf(password_store, sizeof password_store, "%s", setup.password.c_str());
        options.password = password_store;
        main_header.encryption_version = 1;
        prepare_decryption(setup.modifier);
    }
    std::string out_path = scratch_path("output.bin");
    output_file = open_stream(out_path.c_str(), "wb");

    DecodeRun run;
    {
        CapturedOutput captured;
        if (setup.symbol_loop != nullptr) {
            // decode_member's steps around a chosen loop.
            progress_total = header.original_size;
            crc_register = crc32_preset;
            if (!decode_lz_member_with(window, program_sink, setup.symbol_loop))
                report_bad_table();
            show_progress(header.original_size);
            skip_member_data();
        } else {
            decode_member();
        }
        run.printed = captured.text();
    }
    run.crc = ~crc_register;
    run.compressed_left = header.compressed_size;
    run.end_position = stream_tell(archive_file) - setup.lead;
    close_stream(output_file);
    output_file = nullptr;
    close_stream(archive_file);
    archive_file = nullptr;
    run.output = read_whole(out_path);
    return run;
}

DecodeRun decode_spec(const kov::MemberSpec &member, const DecodeSetup &setup)
{
    DecodeSetup s = setup;
    s.method = member.method;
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
    for (unsigned i = n; i-- > 0;)
        text += (value >> i) & 1u ? '1' : '0';
    return text + ' ';
}

CapturedOutput::CapturedOutput() : path_(scratch_path("stdout.txt"))
{
    stream_flush(standard_output);
    std::fflush(stdout);
    saved_ = dup(1);
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    ::close(fd);
}

std::string CapturedOutput::text()
{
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
