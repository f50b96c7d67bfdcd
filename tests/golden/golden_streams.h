// golden_streams.h -- the golden streams of methods 1-3 (make_golden.py wrote them):
// compressed members that must decode, and damaged ones that must fail, for the
// unit tests, the end-to-end scenarios and the fuzz seeds. GOLDEN_DIR names this
// folder.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace golden {

enum class Verdict { ok, bad_table, bad_data };

struct GoldenStream {
    std::string name;
    uint8_t method;
    uint32_t original_size;
    uint32_t crc32;  // of the data when ok; what the header claims otherwise
    Verdict verdict;
    std::vector<uint32_t> reports;  // progress at each full window written
    std::vector<uint8_t> data;      // the member's compressed bytes
};

// Every stream of golden.tsv, in its order; none when the folder cannot be read.
inline std::vector<GoldenStream> golden_streams(const std::string &folder = GOLDEN_DIR)
{
    std::vector<GoldenStream> streams;
    std::ifstream list(folder + "/golden.tsv");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        GoldenStream s;
        std::string method, size, crc, verdict, reports;
        fields >> s.name >> method >> size >> crc >> verdict >> reports;
        s.method = uint8_t(std::stoul(method));
        s.original_size = uint32_t(std::stoul(size));
        s.crc32 = uint32_t(std::stoul(crc, nullptr, 16));
        s.verdict = verdict == "ok" ? Verdict::ok : verdict == "bad_table" ? Verdict::bad_table : Verdict::bad_data;
        std::istringstream positions(reports);
        for (std::string p; std::getline(positions, p, ',');)
            if (p != "-")
                s.reports.push_back(uint32_t(std::stoul(p)));
        std::ifstream bin(folder + "/" + s.name + ".bin", std::ios::binary);
        s.data.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
        streams.push_back(std::move(s));
    }
    return streams;
}

}  // namespace golden
