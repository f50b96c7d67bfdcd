// host_console.h -- the host's model of the console text window (80x25 cells of a
// character and an attribute), which the tests read and which is drawn on the
// terminal.
#pragma once
#include <stdint.h>

constexpr uint8_t host_console_columns = 80;
constexpr uint8_t host_console_rows = 25;

struct ConsoleCell {
    uint8_t character;
    uint8_t attribute;
};

struct HostConsole {
    ConsoleCell cells[host_console_rows][host_console_columns];  // [row - 1][column - 1]
    uint8_t column, row;  // the cursor, from 1
    uint8_t attribute;    // the current attribute
};

const HostConsole &host_console();
// Starts the window afresh: blank in light grey on black, the cursor home, drawn
// from now on through the descriptor fd (-1: drawn nowhere), clipped to its size
// when it is a terminal. Without it the first
// use of the window draws on /dev/tty, or on standard output where there is none,
// with the cursor where the terminal has it.
void host_console_reset(int fd);
// Draws from now on on the terminal behind fd, which is asked where its cursor is:
// the window's cursor goes there (column and row; a terminal of fewer rows than the
// window shows the window's bottom rows, one of more the 25 rows ending at the
// cursor's). The first use of the window does this for /dev/tty.
void host_console_attach_terminal(int fd);
// The character a cell's byte shows (the PC's code page 437), as a Unicode value.
uint16_t console_glyph(uint8_t character);
