// listing_filters.cpp -- what the list command leaves out with -n and what it
// forecasts with -d.
#include "expected_text.h"
#include "fixtures.h"
#include "scenario.h"

using namespace e2e;
using kov::dos_stamp;
using kov::to_bytes;

namespace {


const std::string heading = "Filename     " + list_columns + list_rule;
const std::string line_b = "B.TXT                 2          2 1.000 97-11-16 12:00:00 " + hex8(kov::crc32_of(to_bytes("bb"))) +
                           " A--W B+0   \n";
const std::string line_a = "A.TXT                 3          3 1.000 97-11-16 12:00:00 " +
                           hex8(kov::crc32_of(to_bytes("aaa"))) + " A--W B 0   \n";
const std::string &rule = totals_rule;

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    const SetupFile a_here{.path = "A.TXT", .content = to_bytes("old")};
    const SetupFile b_in_out{.path = "OUT/SUB/B.TXT", .content = to_bytes("old")};

    // -n: a member whose file exists below the target directory is not listed and
    // not counted; a file of the same name elsewhere does not count.
    list.push_back({.name = "only_new_below_the_target_directory",
                    .archive = two_member_archive(),
                    .args = {"-l", "-n", "OUT\\"},
                    .output = standard_processing() + heading + line_a + rule +
                              "    1 files           3          3 1.000 \n",
                    .setup = {a_here, b_in_out}});
    list.push_back({.name = "only_new_in_the_current_directory",
                    .archive = two_member_archive(),
                    .args = {"-l", "-n"},
                    .output = standard_processing() + heading + line_b + rule +
                              "    1 files           2          2 1.000 \n",
                    .setup = {a_here, b_in_out}});
    // Every member exists: no heading, but the totals.
    list.push_back({.name = "only_new_with_every_file_present",
                    .archive = two_member_archive(),
                    .args = {"-l", "-n"},
                    .output = standard_processing() + rule + "    0 files           0          0 0.000 \n"
                                                                     "\nFound     1 error(s)!\n",
                    .exit_code = 1,
                    .setup = {a_here, {.path = "SUB/B.TXT", .content = to_bytes("old")}}});

    // -d with room enough: no forecast line.
    list.push_back({.name = "disk_space_forecast_fits",
                    .archive = two_member_archive(),
                    .args = {"-l", "-d"},
                    .output = standard_processing() + heading + line_b + line_a + rule +
                              "    2 files           5          5 1.000 \n"});
    // /proc has clusters of 4096 bytes and no free space: each member needs one
    // cluster, plus the reserve of -d50K. The only error exits with 2.
    list.push_back({.name = "disk_space_forecast_overflows",
                    .archive = two_member_archive(),
                    .args = {"-l", "-d50K", "/proc/"},
                    .output = standard_processing() + heading + line_b + line_a + rule +
                              "    2 files           5          5 1.000 \n"
                              "Not enough disk space for extraction. Overflow by over 58192 bytes.\n"
                              "\nFound     1 error(s)!\n",
                    .exit_code = 2,
                    .target = Target::host_only});
    return list;
}

Register registration(scenarios);

}  // namespace
