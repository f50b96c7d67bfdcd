// golden.cpp -- the golden streams (tests/golden), assembled apart from our encoder,
// tested by the self-extractors: each must decode, or fail as it must.
#include "expected_text.h"
#include "fixtures.h"
#include "golden_streams.h"
#include "scenario.h"

using namespace e2e;

namespace {

// What testing a member of the stream prints after its name: the percentages drawn
// at each full window and at the end, and the verdict.
std::string member_line(const golden::GoldenStream &s)
{
    std::string line = progress_start();
    int64_t last = -2000000;
    auto report = [&](uint32_t position) {
        if (int64_t(position) < last + 20480)
            return;
        last = position;
        uint64_t permille = (uint64_t(position) * 1000 + s.original_size / 2) / s.original_size;
        line += progress_percent(int(permille / 10));
    };
    for (uint32_t position : s.reports)
        report(position);
    if (s.verdict == golden::Verdict::bad_table)
        line += "Bad file data, ";
    report(s.original_size);
    return line + (s.verdict == golden::Verdict::ok ? ok() : "CRC error!\n");
}

std::vector<Scenario> scenarios()
{
    std::vector<golden::GoldenStream> streams = golden::golden_streams();
    std::vector<kov::MemberSpec> members;
    std::string lines;
    int errors = 0;
    for (const golden::GoldenStream &s : streams) {
        kov::MemberSpec m;
        m.name = s.name;
        m.data = s.data;
        m.method = s.method;
        m.original_size = s.original_size;
        m.file_crc = s.crc32;
        members.push_back(m);
        lines += testing_line(s.name) + member_line(s);
        errors += s.verdict != golden::Verdict::ok;
    }
    std::string found = errors == 0 ? "" : "\nFound     " + std::to_string(errors) + " error(s)!\n";
    char count[16];
    std::snprintf(count, sizeof count, "%5d", int(streams.size()));
    return {{.name = "golden_streams_test",
             .archive = archive_of(members),
             .args = {"-t"},
             .output = standard_processing() + lines + count + " file(s)\n" + found,
             .exit_code = errors == 0 ? 0 : 3}};
}

Register registration(scenarios);

}  // namespace
