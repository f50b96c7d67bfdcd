// console_window.h -- the console's text window: the screen a comment with screen
// control sequences is drawn on, apart from standard output.
//
// DOS draws through the video BIOS; the host keeps an 80x25 model of the screen and
// draws it on the terminal with VT sequences. Positions count from 1 within the
// window. An attribute byte holds the text colour in bits 0-3 (bit 3 intensity), the
// background in bits 4-6 and blink in bit 7.
#pragma once
#include <stdint.h>

uint8_t console_column();
uint8_t console_row();
// Moves the cursor; a position outside the window is ignored and the cursor stays.
void console_move_to(uint8_t column, uint8_t row);
// Writes c at the cursor in the current attribute and moves on, to the next line
// after the last column. CR returns to column 1, LF moves one line down (the window
// scrolls at its bottom), BS moves left, BEL sounds.
void console_put(char c);
// Clears the window to the current attribute and homes the cursor.
void console_clear();
// Clears from the cursor to the end of its line.
void console_clear_to_line_end();
uint8_t console_attribute();
void console_set_attribute(uint8_t attribute);
// Shows what was drawn so far and leaves the terminal's cursor at the window's
// (nothing to do on DOS, where every call reaches the screen at once).
void console_flush();

inline void console_set_text_colour(uint8_t colour)
{
    console_set_attribute((uint8_t)((console_attribute() & 0x70) | (colour & 0x8F)));
}

inline void console_set_background(uint8_t colour)
{
    console_set_attribute((uint8_t)((console_attribute() & 0x8F) | ((colour << 4) & 0x70)));
}
