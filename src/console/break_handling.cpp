// break_handling.cpp -- the orderly end of a run on Ctrl-Break.
#include "console/break_handling.h"

#include "dos/format.h"
#include "dos/platform.h"
#include "full/run_state.h"

namespace full {

void on_break()
{
    if (!run.break_enabled)
        default_break_action();
    ignore_further_breaks();
    print_text("\nBreak signaled!\n");
    exit_run(exit_break);
}

}  // namespace full
