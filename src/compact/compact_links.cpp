// compact_links.cpp -- KOVSFX's link members: the checks, the member's line, and
// the links made after every file.
#include "compact/compact_links.h"

#include "archive/current_header.h"
#include "archive/extended_records.h"
#include "compact/compact_extract.h"
#include "compact/compact_options.h"
#include "compact/compact_reader.h"
#include "compact/compact_run.h"
#include "dos/format.h"
#include "dos/linux_options.h"
#include "dos/shown_text.h"
#include "dos/text.h"
#include "extract/names.h"

namespace compact {

// Turns a link member into a queued request: the stored name becomes an output path, the target is
// checked against it, and defer_link takes the pair until make_links runs. Every route moves the
// archive past the member's data once, so the next header read starts in the right place.
void link_not_made(const char *path)
{
    print("Can't make link %?s\n", shown_target(path, run.target_directory));
    count_error();
}

bool compact_extract_link(const char *link_target)
{
    char relative[compact_path_size];
    char path[compact_path_size];
    strip_path_prefix(run.with_paths ? name_buffer : run.name_part, relative, sizeof relative);
    if (!join_target_path(path, sizeof path, run.target_directory, relative) || relative[0] == '\0' ||
        has_control_character(path)) {
        print("Can't open %?s\n", shown_target(path, run.target_directory));
        skip_member();
        count_error();
        return false;
    }
    if (!link_stays_inside(relative, link_target)) {
        print("Refused link to %?s, ", link_target);
        skip_member();
        count_error();
        return false;
    }
    // The reason is already printed without a newline; skip_member finishes that line, and no
    // error is counted.
    if (!check_existing_file(path)) {
        skip_member();
        return false;
    }
    print("Linking %?s -> %?s, ", name_buffer, link_target);
    skip_member_data();
    // The data is already passed over, so a failure here must not call skip_member, which would
    // seek again.
    if (!defer_link(path, link_target)) {
        link_not_made(path);
        return false;
    }
    print_text("OK   \n");
    return true;
}

}  // namespace compact
