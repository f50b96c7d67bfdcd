// link_member.cpp -- KOVSFXV's link members: the checks, the member's line, and
// the links made after every file.
#include "extract/link_member.h"

#include "archive/current_header.h"
#include "archive/extended_records.h"
#include "decode/member_decoder.h"
#include "dos/format.h"
#include "dos/text.h"
#include "dos/linux_options.h"
#include "dos/unix_entries.h"
#include "extract/display_name.h"
#include "extract/extract_member.h"
#include "extract/file_policy.h"
#include "extract/names.h"
#include "extract/selection.h"
#include "full/options.h"
#include "full/run_state.h"

namespace full {

namespace {

// Handles a link member up to the point where its link is remembered: the name and the link's
// destination are checked, the existing-file policy is applied, and defer_link stores the pair for
// creation later. Each failure is reported and counted here.
constexpr uint16_t path_size = 512;

}  // namespace

void link_not_made(const char *path)
{
    print_name("Can't make link %s\n", shown_target(path, options.target_directory));
    ++run.error_count;
}

bool extract_link_member(const char *link_target)
{
    char relative[path_size];
    char path[path_size];
    member_relative_name(relative, path_size);
    bool fits = join_target_path(path, path_size, options.target_directory, relative);
    if (!fits || relative[0] == '\0' || has_control_character(relative)) {
        print_name("Can't open %s\n", name_buffer);
        skip_member();
        ++run.error_count;
        return false;
    }
    // Checked before the policy, which may create folders, so a refused link leaves none behind.
    if (!link_stays_inside(relative, link_target)) {
        print_name("Refused link to %s, ", link_target);
        skip_member();
        ++run.error_count;
        return false;
    }
    // A link is never renamed: declining to replace what stands there skips it.
    PolicyResult policy = existing_file_policy(path);
    // A plain skip or a declined overwrite is not an error; only policy_skip_error is counted.
    if (policy != policy_extract) {
        if (policy == policy_skip_error)
            ++run.error_count;
        skip_member();
        return false;
    }
    print("Linking %s", display_name(name_buffer));
    print_name(" -> %s  ", link_target);
    // The destination is already in link_target, so the data is only passed over, which leaves the
    // archive past this member even if defer_link fails.
    skip_member_data();
    if (!defer_link(path, link_target)) {
        link_not_made(path);
        return false;
    }
    // OK means remembered; the link itself does not exist yet.
    print_text("OK        \n");
    return true;
}

}  // namespace full
