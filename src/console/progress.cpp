// progress.cpp -- the percentage drawn in place on the member's line.
//
// Each drawing is followed by as many backspaces as it has characters, so the cursor
// stays at the start of the field and the member's verdict overwrites it.
#include "console/progress.h"

#include "archive/current_header.h"
#include "console/display_program.h"
#include "decode/member_decoder.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/ratio.h"
#include "full/options.h"

namespace full {

namespace {

constexpr int32_t progress_step = 20480;  // bytes between two drawings
constexpr int32_t reset_position = -2000000;
const char five_backspaces[] = "\b\b\b\b\b";
const char ten_backspaces[] = "\b\b\b\b\b\b\b\b\b\b";

int32_t last_shown;

}  // namespace

void show_progress(int32_t position)
{
    poll_break();
    if (options.display_program) {
        run_display_program(position);
        return;
    }
    if (options.no_progress != 0 && options.no_progress != 2)
        return;
    if (position == 0)
        last_shown = reset_position;
    if (member_output.progress_total < 0) {
        if (position == 0)
            print("          %s", ten_backspaces);
        print("%10ld%s", position, ten_backspaces);
        return;
    }
    if (options.no_progress != 0)
        return;
    if (position == 0) {
        print("     %s", five_backspaces);
        print("   0%%%s", five_backspaces);
        return;
    }
    if (position < last_shown + progress_step)
        return;
    last_shown = position;
    print("%4d%%%s", ratio_permille(position, member_output.progress_total) / 10, five_backspaces);
}

void debug_memory_report()
{
    if (diagnostic_letter('v'))
        print("(near=%5u, far=%6lu) ", near_free_bytes(), far_free_bytes());
}

}  // namespace full
