// expected_text.h -- pieces of the member lines that scenarios expect.
#pragma once
#include <string>

#include "archive_writer.h"

namespace e2e {

// The percentage field after a report of 0 bytes: blanks, then "   0%", each
// followed by five backspaces.
std::string progress_start();
// One percentage drawing, "%4d%%" and five backspaces.
std::string progress_percent(int percent);
// What a stored member of size bytes (1 to 4095, in one chunk) draws: 0 then 100.
std::string stored_progress();
// "OK" and eight blanks.
std::string ok();
// A path padded as on the member's line: 13 columns per component, at most 26.
std::string shown(const std::string &path);
// "Extracting %s  " or "Extracting %s to %s  " with the padded forms.
std::string extracting(const std::string &name, const std::string &target = "");
std::string testing_line(const std::string &name);
// Eight upper-case hex digits, as the listing shows a CRC-32.
std::string hex8(uint32_t value);
// The banner, "Processing archive" and the dates of an archive of standard stamps.
std::string standard_processing();
// The listing's column headings after "Filename     " and its rules. Inline, so they
// are ready for the scenarios that register themselves at start-up.
inline const std::string list_columns = "  Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX\n";
inline const std::string list_rule = "------------ ---------- ---------- ----- ----------------- -------- -----------\n";
inline const std::string totals_rule = "------------ ---------- ---------- -----\n";

// The comparison line before "Overwrite? ".
std::string comparison(long member_size, uint32_t member_stamp, long disk_size, uint32_t disk_stamp);

}  // namespace e2e
