// dos_console_window.cpp -- the console text window of the DOS build: the whole
// screen of the active video page, drawn through the video BIOS (INT 10h).
//
// The BIOS cursor is the window's cursor, so that DOS's own console output goes on
// where a comment left off. The window's attribute starts as the one under the
// cursor at the first use: the screen's colours at that moment.
#include "dos/console_window.h"

#include "dos/far_memory.h"

namespace {

// The BIOS data area: columns (word), the cursor of each page (column, row from 0),
// the active page, the last row (EGA and later; 0 before).
constexpr uint16_t bios_data_segment = 0x0040;
constexpr uint16_t bios_columns = 0x4A, bios_cursors = 0x50, bios_active_page = 0x62, bios_last_row = 0x84;

bool opened;
uint8_t page;
uint8_t columns, rows;
uint8_t attribute;

uint8_t bios_byte(uint16_t offset) { return far_get8(FarPtr{offset, bios_data_segment}, 0); }

// INT 10h; returns AX. Early BIOSes spoil BP on a scroll, some DS.
__attribute__((noinline)) uint16_t video(uint16_t ax, uint16_t bx, uint16_t cx = 0, uint16_t dx = 0)
{
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp\n\tpushw %%ss\n\tpopw %%ds"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "cc", "memory", "esi", "edi");
    return ax;
}

uint16_t on_page(uint8_t low) { return (uint16_t)(page << 8 | low); }

void open_window()
{
    if (opened)
        return;
    opened = true;
    columns = bios_byte(bios_columns);
    page = bios_byte(bios_active_page);
    uint8_t last_row = bios_byte(bios_last_row);
    rows = last_row != 0 ? (uint8_t)(last_row + 1u) : 25;
    attribute = (uint8_t)(video(0x0800, on_page(0)) >> 8);
}

// DH row, DL column, from 0.
uint16_t cursor()
{
    open_window();
    return far_get16(FarPtr{bios_cursors, bios_data_segment}, page);
}

void place_cursor(uint8_t column0, uint8_t row0) { video(0x0200, on_page(0), 0, (uint16_t)(row0 << 8 | column0)); }

uint16_t lower_right() { return (uint16_t)((rows - 1u) << 8 | (columns - 1u)); }

// The cursor one line down; the window scrolls up at its bottom, the new line in
// the current attribute.
void line_feed(uint8_t column0, uint8_t row0)
{
    if (row0 + 1u < rows)
        ++row0;
    else
        video(0x0601, (uint16_t)(attribute << 8), 0, lower_right());
    place_cursor(column0, row0);
}

}  // namespace

uint8_t console_column() { return (uint8_t)((cursor() & 0xFF) + 1u); }
uint8_t console_row() { return (uint8_t)((cursor() >> 8) + 1u); }

void console_move_to(uint8_t column, uint8_t row)
{
    open_window();
    if (column >= 1 && column <= columns && row >= 1 && row <= rows)
        place_cursor((uint8_t)(column - 1u), (uint8_t)(row - 1u));
}

void console_put(char c)
{
    uint16_t at = cursor();
    uint8_t column0 = (uint8_t)at, row0 = (uint8_t)(at >> 8);
    if (c == '\r') {
        place_cursor(0, row0);
    } else if (c == '\n') {
        line_feed(column0, row0);
    } else if (c == '\b') {
        if (column0 > 0)
            place_cursor((uint8_t)(column0 - 1u), row0);
    } else if (c == '\a') {
        video(0x0E07, on_page(0));  // the teletype call sounds it
    } else {
        video((uint16_t)(0x0900 | (uint8_t)c), on_page(attribute), 1);
        if (column0 + 1u < columns)
            place_cursor((uint8_t)(column0 + 1u), row0);
        else
            line_feed(0, row0);
    }
}

void console_clear()
{
    open_window();
    video(0x0600, (uint16_t)(attribute << 8), 0, lower_right());
    place_cursor(0, 0);
}

void console_clear_to_line_end()
{
    uint8_t column0 = (uint8_t)cursor();
    video(0x0920, on_page(attribute), (uint16_t)(columns - column0));
}

uint8_t console_attribute()
{
    open_window();
    return attribute;
}

void console_set_attribute(uint8_t value)
{
    open_window();
    attribute = value;
}

void console_flush() {}
