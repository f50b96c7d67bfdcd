// host_console_window.cpp -- the console text window of the Linux build: an 80x25
// model of a DOS screen, drawn on the terminal with VT sequences.
//
// Every cell that changes is drawn at its place with an explicit cursor position and
// its colours, and nothing is drawn outside the model: a scroll redraws the model's
// rows rather than letting the terminal scroll, and a cell's byte is drawn as its
// code page 437 glyph, so no byte of a comment ever reaches the terminal as a
// control character. The model covers the terminal's top 25 rows, or the 25 rows
// ending at the cursor's when the terminal's cursor is further down at the first
// use; a terminal of fewer rows shows the model's bottom rows.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "dos/console_window.h"
#include "dos/host/host_console.h"
#include "dos/stream.h"
#include "dos/text.h"

namespace {

constexpr uint8_t light_grey_on_black = 0x07;
constexpr int unknown = -1;

// Code page 437 from 0x80 on, and the glyphs the PC shows for 0x00-0x1F.
const uint16_t upper_glyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
const uint16_t control_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Attribute colour (the PC's order) as an ANSI colour number.
const uint8_t ansi_colours[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class Sink : uint8_t { unopened, nowhere, descriptor, standard_output };

struct Terminal {
    Sink sink = Sink::unopened;
    int fd = -1;
    int origin_row = 0;                   // terminal row above the model's first (negative: the
                                          // model's top rows are above a short terminal)
    int rows = unknown, columns = unknown;  // the terminal's size, when it tells
    int cursor_column = unknown, cursor_row = unknown;  // in model positions
    int attribute = unknown;              // the colours the terminal draws with now
    char pending[1024];
    uint16_t pending_length = 0;
};

HostConsole window;
Terminal terminal;

void send_pending()
{
    if (terminal.pending_length == 0)
        return;
    if (terminal.sink == Sink::descriptor) {
        const char *at = terminal.pending;
        uint16_t left = terminal.pending_length;
        while (left > 0) {
            ssize_t put = write(terminal.fd, at, left);
            if (put <= 0)
                break;  // a terminal that takes nothing more is left alone
            at += put;
            left = (uint16_t)(left - put);
        }
    } else if (terminal.sink == Sink::standard_output && standard_output != nullptr) {
        stream_write(standard_output, terminal.pending, terminal.pending_length);
    }
    terminal.pending_length = 0;
}

void emit(const char *bytes, uint16_t count)
{
    if (terminal.sink == Sink::nowhere)
        return;
    if (terminal.pending_length + count > sizeof terminal.pending)
        send_pending();
    memcpy(terminal.pending + terminal.pending_length, bytes, count);
    terminal.pending_length = (uint16_t)(terminal.pending_length + count);
}

void emit_number(int value)
{
    char digits[4];
    uint8_t count = 0;
    do {
        digits[sizeof digits - 1 - count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < sizeof digits);
    emit(digits + sizeof digits - count, count);
}

void emit_glyph(uint8_t character)
{
    uint16_t code = console_glyph(character);
    char bytes[3];
    if (code < 0x80) {
        bytes[0] = (char)code;
        emit(bytes, 1);
    } else if (code < 0x800) {
        bytes[0] = (char)(0xC0 | (code >> 6));
        bytes[1] = (char)(0x80 | (code & 0x3F));
        emit(bytes, 2);
    } else {
        bytes[0] = (char)(0xE0 | (code >> 12));
        bytes[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (code & 0x3F));
        emit(bytes, 3);
    }
}

bool on_terminal(int column, int row)
{
    int terminal_row = terminal.origin_row + row;
    return (terminal.columns == unknown || column <= terminal.columns) && terminal_row >= 1 &&
           (terminal.rows == unknown || terminal_row <= terminal.rows);
}

void place_terminal_cursor(int column, int row)
{
    if (terminal.cursor_column == column && terminal.cursor_row == row)
        return;
    emit("\x1b[", 2);
    emit_number(terminal.origin_row + row);
    emit(";", 1);
    emit_number(column);
    emit("H", 1);
    terminal.cursor_column = column;
    terminal.cursor_row = row;
}

// SGR of an attribute: the 16 text colours (the light ones as bright colours), the 8
// backgrounds and blink.
void use_attribute(uint8_t attribute)
{
    if (terminal.attribute == attribute)
        return;
    uint8_t text = attribute & 0x0F;
    emit("\x1b[0;", 4);
    emit_number((text < 8 ? 30 : 90) + ansi_colours[text & 0x07]);
    emit(";", 1);
    emit_number(40 + ansi_colours[(attribute >> 4) & 0x07]);
    if (attribute & 0x80)
        emit(";5", 2);
    emit("m", 1);
    terminal.attribute = attribute;
}

void draw_cell(int column, int row)
{
    if (!on_terminal(column, row))
        return;
    const ConsoleCell &cell = window.cells[row - 1][column - 1];
    place_terminal_cursor(column, row);
    use_attribute(cell.attribute);
    emit_glyph(cell.character);
    // After the last column terminals differ on where the cursor is: place it anew.
    terminal.cursor_column = column < host_console_columns ? column + 1 : unknown;
}

void draw_rows(int first, int last)
{
    for (int row = first; row <= last; ++row)
        for (int column = 1; column <= host_console_columns; ++column)
            draw_cell(column, row);
}

void blank(ConsoleCell *cells, uint8_t count)
{
    for (uint8_t i = 0; i < count; ++i)
        cells[i] = ConsoleCell{' ', window.attribute};
}

void blank_window()
{
    for (uint8_t row = 0; row < host_console_rows; ++row)
        blank(window.cells[row], host_console_columns);
    window.column = window.row = 1;
}

// The terminal's size, when the descriptor is a terminal that tells it.
void measure_terminal()
{
    struct winsize size;
    if (ioctl(terminal.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        terminal.rows = size.ws_row;
        terminal.columns = size.ws_col;
    }
}

// Asks the terminal where its cursor is (DSR); false when it does not answer soon.
bool ask_cursor(int fd, int &column, int &row)
{
    struct termios saved;
    if (tcgetattr(fd, &saved) != 0)
        return false;
    struct termios raw = saved;
    raw.c_lflag &= (tcflag_t) ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0)
        return false;
    char reply[32];
    uint8_t length = 0;
    if (write(fd, "\x1b[6n", 4) == 4) {
        struct pollfd input{fd, POLLIN, 0};
        while (length < sizeof reply - 1 && poll(&input, 1, 300) > 0) {
            if (read(fd, reply + length, 1) != 1)
                break;
            if (reply[length++] == 'R')
                break;
        }
    }
    tcsetattr(fd, TCSANOW, &saved);
    reply[length] = '\0';
    const char *start = strchr(reply, '\x1b');
    if (start == nullptr || start[1] != '[')
        return false;
    const char *end;
    row = (int)text_to_number(start + 2, &end);
    if (*end != ';')
        return false;
    column = (int)text_to_number(end + 1, &end);
    return *end == 'R' && row > 0 && column > 0;
}

// The first use: the terminal, or standard output where there is none.
void open_window()
{
    blank_window();
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && isatty(fd)) {
        host_console_attach_terminal(fd);
        return;
    }
    if (fd >= 0)
        close(fd);
    terminal.sink = Sink::standard_output;
}

HostConsole &used_window()
{
    if (terminal.sink == Sink::unopened) {
        window.attribute = light_grey_on_black;
        open_window();
    }
    return window;
}

void line_feed()
{
    if (window.row < host_console_rows) {
        ++window.row;
        return;
    }
    memmove(window.cells[0], window.cells[1], sizeof window.cells - sizeof window.cells[0]);
    blank(window.cells[host_console_rows - 1], host_console_columns);
    draw_rows(1, host_console_rows);
}

}  // namespace

uint16_t console_glyph(uint8_t character)
{
    if (character < 0x20)
        return control_glyphs[character];
    if (character == 0x7F)
        return 0x2302;
    return character < 0x80 ? character : upper_glyphs[character - 0x80];
}

const HostConsole &host_console() { return window; }

void host_console_reset(int fd)
{
    send_pending();
    terminal = Terminal{};
    terminal.sink = fd >= 0 ? Sink::descriptor : Sink::nowhere;
    terminal.fd = fd;
    if (fd >= 0)
        measure_terminal();
    window.attribute = light_grey_on_black;
    blank_window();
}

void host_console_attach_terminal(int fd)
{
    send_pending();
    terminal = Terminal{};
    terminal.sink = Sink::descriptor;
    terminal.fd = fd;
    measure_terminal();
    int column, row;
    if (!ask_cursor(fd, column, row))
        return;
    // A terminal shorter than the model shows the model's bottom rows.
    int model_row = row;
    if (terminal.rows != unknown && terminal.rows < host_console_rows)
        model_row += host_console_rows - terminal.rows;
    if (model_row > host_console_rows)
        model_row = host_console_rows;
    terminal.origin_row = row - model_row;
    window.row = (uint8_t)model_row;
    window.column = (uint8_t)(column < host_console_columns ? column : host_console_columns);
    terminal.cursor_column = column;
    terminal.cursor_row = window.row;
}

uint8_t console_column() { return used_window().column; }
uint8_t console_row() { return used_window().row; }

void console_move_to(uint8_t column, uint8_t row)
{
    HostConsole &w = used_window();
    if (column < 1 || column > host_console_columns || row < 1 || row > host_console_rows)
        return;
    w.column = column;
    w.row = row;
}

void console_put(char c)
{
    HostConsole &w = used_window();
    switch (c) {
    case '\r':
        w.column = 1;
        return;
    case '\n':
        line_feed();
        return;
    case '\b':
        if (w.column > 1)
            --w.column;
        return;
    case '\a':
        emit("\a", 1);
        return;
    }
    w.cells[w.row - 1][w.column - 1] = ConsoleCell{(uint8_t)c, w.attribute};
    draw_cell(w.column, w.row);
    if (++w.column > host_console_columns) {
        w.column = 1;
        line_feed();
    }
}

void console_clear()
{
    used_window();
    blank_window();
    draw_rows(1, host_console_rows);
}

void console_clear_to_line_end()
{
    HostConsole &w = used_window();
    blank(&w.cells[w.row - 1][w.column - 1], (uint8_t)(host_console_columns - w.column + 1));
    for (int column = w.column; column <= host_console_columns; ++column)
        draw_cell(column, w.row);
}

uint8_t console_attribute() { return used_window().attribute; }
void console_set_attribute(uint8_t attribute) { used_window().attribute = attribute; }

void console_flush()
{
    HostConsole &w = used_window();
    if (on_terminal(w.column, w.row))
        place_terminal_cursor(w.column, w.row);
    if (terminal.attribute != unknown) {
        emit("\x1b[0m", 4);  // later output in the terminal's own colours
        terminal.attribute = unknown;
    }
    send_pending();
}
