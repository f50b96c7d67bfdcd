// ansi_renderer.h -- the ANSI screen interpreter for comments: the cursor, erase,
// colour and save/restore sequences of the DOS console driver, drawn on the
// console's text window; every other sequence is swallowed.
#pragma once
#include <stdint.h>

namespace full {

constexpr uint8_t ansi_sequence_limit = 20;  // characters after ESC[ before a sequence is dropped

// The interpreter's state: it lives for the whole run, so that a sequence left
// unfinished by one comment goes on with the next, and bold, blink and the saved
// position persist.
struct AnsiState {
    bool esc_seen = false;
    bool bracket_seen = false;  // a sequence is being collected
    uint8_t sequence_length = 0;
    char sequence[ansi_sequence_limit] = {};  // upper-cased, the final letter included
    bool bold = false;
    bool blink = false;
    uint8_t saved_column = 1;
    uint8_t saved_row = 1;
};
extern AnsiState ansi_state;

// Feeds one character to the interpreter.
void ansi_put(char c);
// Acts on the complete sequence in ansi_state.sequence.
void ansi_execute();

}  // namespace full
