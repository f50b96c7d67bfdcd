// display_program.cpp -- the external display program of -@, started for every
// progress report with the archive, the member and the counts as its arguments.
//
// The program is started directly with an argument list, never through the command
// interpreter: a member's stored name reaches its arguments, and a name holding
// < > | & must not redirect output or start another command.
#include "console/display_program.h"

#include "archive/current_header.h"
#include "console/progress.h"
#include "decode/member_decoder.h"
#include "decode/member_input.h"
#include "dos/format.h"
#include "dos/platform.h"
#include "dos/text.h"
#include "full/options.h"
#include "full/run_state.h"

namespace full {

namespace {

constexpr char default_display_program[] = "KOV$DISP.EXE";
constexpr uint16_t number_size = 12;  // "-2147483648" and its zero

}  // namespace

void run_display_program(int32_t position)
{
    poll_break();
    const char *program = options.display_program_name != nullptr && options.display_program_name[0] != '\0'
                              ? options.display_program_name
                              : default_display_program;
    // The display program itself is being extracted or tested.
    if (text_equal_ignore_case(program, name_buffer))
        return;
    char total[number_size], done[number_size], left[number_size];
    format_text(total, number_size, "%ld", member_output.progress_total);
    format_text(done, number_size, "%ld", position);
    format_text(left, number_size, "%ld", member_input.left);  // only ever run while decoding
    char command[2] = {(char)options.command, '\0'};
    const char *const arguments[] = {archive_path, name_buffer, total, done, left, command, nullptr};
    run.break_enabled = false;
    run_program(program, arguments);
    run.break_enabled = true;
}

}  // namespace full
