// fuzz_seeds.cpp -- writes a starting corpus for the fuzz targets with our own
// archive library: compressed members for the decoder (and the golden streams),
// archives for the reader.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "compressor.h"
#include "golden_streams.h"

namespace {

// Fills four corpus directories with files laid out the way each fuzz target cuts up its input.
// Decoder files begin with three size bytes and a method byte, reader files with a mode byte, and
// the command lines and list files are plain text. main builds each input in memory, from sample
// and the archive library or from fixed strings, and write replaces the file of that name. Nothing
// depends on time or chance, so a rerun asks for the same inputs.
void write(const std::string &path, const kov::Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A linear congruential generator picks letters from a 35-character text, so equal arguments give
// equal bytes. The index comes from bit 16 upwards because the low bits of such a generator repeat
// after short periods, and % 35 keeps the string's closing zero out of the data.
kov::Bytes sample(size_t size, unsigned seed)
{
    kov::Bytes out;
    unsigned x = seed;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out.push_back(uint8_t("the window of matches and literals\n"[(x >> 16) % 35]));
    }
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    // The four directories and the program's own name make five.
    if (argc != 5) {
        std::fprintf(stderr, "usage: fuzz_seeds DECODER_DIR HEADER_DIR COMMAND_LINE_DIR LIST_FILE_DIR\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        std::filesystem::create_directories(argv[i]);
    int n = 0;
    for (size_t size : {size_t(1), size_t(50), size_t(3000), size_t(30000)})
        for (int method = 1; method <= 3; ++method) {
            // Adding the method to the seed gives each method its own data: size 50 with method 2
            // uses seed 52.
            kov::Bytes data = sample(size, unsigned(size + method));
            kov::Bytes packed = kov::compress_data(data, method);
            // The size goes low byte first: 3000 is 0x0BB8, stored as B8 0B 00. The decoder target
            // keeps only the low 17 bits, and 30000 fits in them.
            kov::Bytes input{uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(method)};
            input.insert(input.end(), packed.begin(), packed.end());
            write(std::string(argv[1]) + "/seed" + std::to_string(n++), input);
        }
    // The golden streams, good and damaged, assembled apart from our encoder.
    for (const golden::GoldenStream &g : golden::golden_streams()) {
        kov::Bytes input{uint8_t(g.original_size), uint8_t(g.original_size >> 8), uint8_t(g.original_size >> 16),
                         g.method};
        input.insert(input.end(), g.data.begin(), g.data.end());
        write(std::string(argv[1]) + "/golden_" + g.name, input);
    }
    kov::MainHeaderSpec main;
    main.comment = "A comment";
    kov::ArchiveBuilder builder(main);
    builder.add(kov::stored_member("README.TXT", sample(100, 1)));
    builder.add(kov::compressed_member("DIR\\DATA.BIN", sample(2000, 2), 1));
    kov::MemberSpec extended = kov::stored_member("PART.BIN", sample(10, 3));
    extended.flags = kov::flag_extended_position | kov::flag_volume;
    extended.extended_file_position = 1000;
    extended.extended_headers = {kov::Bytes{1, 2, 3}};
    builder.add(extended);
    // The header target takes the recovery mode from this byte modulo 3, and tests bits 4 and 8
    // separately. Modes 0, 1 and 2 therefore give each recovery mode alone, 4 gives mode 1 with
    // lfn_mode, and 8 gives mode 2 with the search's last argument true.
    for (uint8_t mode : {0, 1, 2, 4, 8}) {
        kov::Bytes input{mode, 'M', 'Z'};
        kov::Bytes archive = builder.finish();
        input.insert(input.end(), archive.begin(), archive.end());
        write(std::string(argv[2]) + "/seed" + std::to_string(mode), input);
    }
    // A member declaring nearly 2 GB of data, with one more after it.
    kov::MemberSpec huge = kov::stored_member("HUGE.BIN", sample(10, 4));
    // Set after stored_member has built the record, so the header's size disagrees with the ten
    // bytes that follow. The value still fits a signed 32-bit number, but added to the position
    // after the header it passes the largest one.
    huge.compressed_size = 0x7FFFFFF0u;
    kov::ArchiveBuilder huge_builder;
    huge_builder.add(huge).add(kov::stored_member("AFTER.TXT", sample(10, 5)));
    kov::Bytes huge_input{0, 'M', 'Z'};
    kov::Bytes huge_archive = huge_builder.finish();
    huge_input.insert(huge_input.end(), huge_archive.begin(), huge_archive.end());
    write(std::string(argv[2]) + "/huge_compressed_size", huge_input);
    // Built-in command lines: switches of every kind, values, names and a second line.
    const std::vector<std::string> lines = {
        "))-y -x OUT\\ *.TXT\nThe rest of the comment", "))-e -r1 -&s -r2 -wNUL -gSECRET -d4096 A B C",
        "))/y /z-n /@VIEWER -$C -* -i3 !LIST", "))-- -y", "))" + std::string(90, 'x'), "no built-in line"};
    // Numbering restarts because the next files go to another directory.
    n = 0;
    for (const std::string &line : lines)
        write(std::string(argv[3]) + "/seed" + std::to_string(n++), kov::Bytes(line.begin(), line.end()));
    // List files: names, blanks, empty lines, a long line, no final line end.
    const std::vector<std::string> lists = {"A.TXT\nDIR\\*.C\n\n   PADDED.DOC   \n", "*.*", "ONE\r\nTWO\r\n"};
    n = 0;
    for (const std::string &list : lists)
        write(std::string(argv[4]) + "/seed" + std::to_string(n++), kov::Bytes(list.begin(), list.end()));
    write(std::string(argv[4]) + "/long", kov::Bytes(600, 'N'));
    return 0;
}
