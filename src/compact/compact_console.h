// compact_console.h -- KOVSFX's console: lines and questions typed by the user, the
// comment filter, the list lines and the progress reports.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"

namespace compact {

// Reads a line of at most capacity - 1 characters (the rest of a longer line is
// dropped); returns its length. The end of the input ends the run as Quit does.
uint16_t read_console_line(char *buffer, uint16_t capacity);
// True for Yes, false for No; Quit ends the run. The caller has printed the question.
bool ask_yes_no_quit();
// Writes a far text; filtered, it is shown as shown_text.h says (a comment: tab,
// line feed and carriage return stay).
void print_filtered(FarPtr text, bool filter);
// Prints the comment_buffer text, filtered unless -a asks for it unchanged.
void print_comment();
// The current member's list line (and the headings before the first one).
void compact_list_member();
// Reports bytes done of the member in work: a percentage, or a start of the display
// program under -d.
void report_progress(int32_t done);

}  // namespace compact
