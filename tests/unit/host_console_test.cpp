// host_console_test.cpp -- what the host's text window draws on a terminal: the VT
// output is played on a small terminal emulator here and must show the model's
// characters and colours, never a cell outside the model or the terminal, and never
// a byte of a comment as a control character.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/ansi_renderer.h"
#include "console/comment_display.h"
#include "dos/console_window.h"
#include "dos/host/host_console.h"
#include "dos/stream.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

constexpr char esc = 27;

// A terminal of the given size that understands what the window sends: cursor
// positions, SGR colours, BEL and UTF-8 text. Anything else is a fault.
struct Terminal {
    int columns, rows;
    int origin = 0;  // the terminal row above the model's first
    std::vector<uint16_t> glyphs;     // [row][column], from 0
    std::vector<uint8_t> attributes;  // as a DOS attribute
    std::vector<bool> written;
    int column = 0, row = 0;  // from 0
    bool cursor_known = true;
    uint8_t attribute = 0x07;
    int bells = 0;
    std::vector<std::string> faults;

    Terminal(int c, int r) : columns(c), rows(r), glyphs(c * r, ' '), attributes(c * r, 0x07), written(c * r) {}

    void fault(const std::string &what)
    {
        if (faults.size() < 10)
            faults.push_back(what);
    }

    void sgr(const std::vector<int> &params)
    {
        static const uint8_t from_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int p : params) {
            if (p == 0)
                attribute = 0x07;
            else if (p >= 30 && p <= 37)
                attribute = uint8_t((attribute & 0xF0) | from_ansi[p - 30]);
            else if (p >= 90 && p <= 97)
                attribute = uint8_t((attribute & 0xF0) | from_ansi[p - 90] | 0x08);
            else if (p >= 40 && p <= 47)
                attribute = uint8_t((attribute & 0x8F) | from_ansi[p - 40] << 4);
            else if (p == 5)
                attribute |= 0x80;
            else
                fault("SGR " + std::to_string(p));
        }
    }

    void print(uint16_t glyph)
    {
        if (!cursor_known)
            fault("text after the last column without a new position");
        int model_row = row - origin;  // from 0
        if (column >= host_console_columns || model_row < 0 || model_row >= host_console_rows || column >= columns ||
            row >= rows) {
            fault("cell drawn at " + std::to_string(column + 1) + "," + std::to_string(row + 1));
            return;
        }
        glyphs[row * columns + column] = glyph;
        attributes[row * columns + column] = attribute;
        written[row * columns + column] = true;
        if (++column == columns)
            cursor_known = false;
        if (column == host_console_columns)
            cursor_known = false;
    }

    void play(const std::string &bytes)
    {
        for (size_t i = 0; i < bytes.size();) {
            uint8_t b = uint8_t(bytes[i]);
            if (b == uint8_t(esc)) {
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                    fault("ESC without [");
                    ++i;
                    continue;
                }
                size_t end = i + 2;
                while (end < bytes.size() && (isdigit(uint8_t(bytes[end])) || bytes[end] == ';'))
                    ++end;
                std::string body = bytes.substr(i + 2, end - i - 2);
                char final = end < bytes.size() ? bytes[end] : '\0';
                std::vector<int> params;
                for (size_t at = 0; at <= body.size();) {
                    size_t semicolon = body.find(';', at);
                    if (semicolon == std::string::npos)
                        semicolon = body.size();
                    params.push_back(semicolon > at ? std::stoi(body.substr(at, semicolon - at)) : 0);
                    at = semicolon + 1;
                }
                if (final == 'H' && params.size() == 2) {
                    row = params[0] - 1;
                    column = params[1] - 1;
                    cursor_known = true;
                } else if (final == 'm') {
                    sgr(params);
                } else {
                    fault(std::string("sequence ") + final);
                }
                i = end + 1;
            } else if (b == 7) {
                ++bells;
                ++i;
            } else if (b < 0x20 || b == 0x7F) {
                fault("control byte " + std::to_string(b));
                ++i;
            } else if (b < 0x80) {
                print(b);
                ++i;
            } else {
                int length = b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
                if (length == 0 || i + length > bytes.size()) {
                    fault("bad UTF-8");
                    ++i;
                    continue;
                }
                uint16_t code = length == 2 ? uint16_t((b & 0x1F) << 6 | (bytes[i + 1] & 0x3F))
                                            : uint16_t((b & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F));
                print(code);
                i += length;
            }
        }
    }
};

// The terminal shows the model on every cell it has (written or never touched,
// when the model's is blank in light grey), and its cursor is the model's.
void expect_shows_the_model(const Terminal &t)
{
    for (const std::string &f : t.faults)
        ADD_FAILURE() << f;
    int differences = 0;
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.columns; ++c) {
            int model_row = r - t.origin;
            bool in_model = c < host_console_columns && model_row >= 0 && model_row < host_console_rows;
            if (!in_model) {
                if (t.written[r * t.columns + c])
                    ADD_FAILURE() << "written outside the model at " << c + 1 << "," << r + 1;
                continue;
            }
            const ConsoleCell &cell = host_console().cells[model_row][c];
            uint16_t glyph = t.glyphs[r * t.columns + c];
            uint8_t attribute = t.attributes[r * t.columns + c];
            if ((glyph != console_glyph(cell.character) || attribute != cell.attribute) && ++differences < 5)
                ADD_FAILURE() << "cell " << c + 1 << "," << r + 1 << ": shows " << glyph << "/" << int(attribute)
                              << ", the model holds " << console_glyph(cell.character) << "/" << int(cell.attribute);
        }
    int cursor_row = t.origin + host_console().row;
    if (host_console().column <= t.columns && cursor_row >= 1 && cursor_row <= t.rows) {
        EXPECT_TRUE(t.cursor_known);
        EXPECT_EQ(t.column + 1, host_console().column);
        EXPECT_EQ(t.row + 1, cursor_row);
    }
}

std::string with_escapes(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'e') {
            out += esc;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void show(std::string comment)
{
    comment = with_escapes(comment);
    testing::internal::CaptureStdout();
    show_comment(FarPtr{reinterpret_cast<uint8_t *>(comment.data())});
    stream_flush(standard_output);
    testing::internal::GetCapturedStdout();
}

// Every byte but NUL and ESC, in colours, wrapped at the last column and scrolled.
std::string busy_comment()
{
    std::string text = "\\e[2J\\e[1;33;44m";
    for (int b = 1; b < 256; ++b)
        if (b != esc && b != '\n' && b != '\r' && b != '\b')
            text += char(b);
    text += "\\e[0;5;31;42m";
    for (int line = 0; line < 30; ++line)
        text += "line " + std::to_string(line) + "\\e[7m reversed\\e[0m\n";
    text += "\\e[10;70H\\e[36mtail that wraps past the last column\\e[3;5H\\e[K\\e[8m hidden\\e[25;80Hx";
    return text;
}

class HostConsoleDrawing : public testing::Test {
protected:
    void SetUp() override { ansi_state = AnsiState{}; }
    void TearDown() override { host_console_reset(-1); }
};

TEST_F(HostConsoleDrawing, OutputRedirectedToAFileShowsTheModel)
{
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    host_console_reset(fileno(file));
    show(busy_comment());
    show("\\e[1;31mand a second comment\\e[s\\e[2;2H");
    std::string bytes;
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;)
        bytes += char(c);
    fclose(file);

    Terminal t(132, 60);
    t.play(bytes);
    expect_shows_the_model(t);
    EXPECT_EQ(t.bells, 1);  // the BEL of the comment sounds, once
    // The terminal is left in its own colours after each comment.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x1b[0m");
}

TEST_F(HostConsoleDrawing, ColoursAsSgr)
{
    struct Case {
        uint8_t attribute;
        const char *sgr;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"}, {0x0C, "\x1b[0;91;40m"}, {0x1E, "\x1b[0;93;44m"},
        {0x71, "\x1b[0;34;47m"}, {0x84, "\x1b[0;31;40;5m"}, {0xF8, "\x1b[0;90;47;5m"},
    };
    for (const Case &c : cases) {
        FILE *file = tmpfile();
        host_console_reset(fileno(file));
        console_set_attribute(c.attribute);
        console_put('A');
        console_flush();
        std::string bytes;
        rewind(file);
        for (int ch; (ch = fgetc(file)) != EOF;)
            bytes += char(ch);
        fclose(file);
        EXPECT_EQ(bytes, std::string("\x1b[1;1H") + c.sgr + "A\x1b[0m") << int(c.attribute);
    }
}

TEST_F(HostConsoleDrawing, Glyphs)
{
    const struct {
        uint8_t character;
        uint16_t glyph;
    } cases[] = {
        {'A', 'A'},      {' ', ' '},      {0x01, 0x263A}, {0x07, 0x2022}, {0x1B, 0x2190}, {0x7F, 0x2302},
        {0x80, 0x00C7},  {0xB0, 0x2591},  {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE1, 0x00DF},
        {0xFE, 0x25A0},  {0xFF, 0x00A0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(console_glyph(c.character), c.glyph) << int(c.character);
}

// A pseudo-terminal of a given size, read by a thread; it answers the window's
// cursor question (DSR) with reply.
class Pty {
public:
    Pty(int columns, int rows, std::string reply = "") : reply_(std::move(reply))
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        struct termios raw;
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        struct winsize size{};
        size.ws_col = uint16_t(columns);
        size.ws_row = uint16_t(rows);
        ioctl(slave_, TIOCSWINSZ, &size);
        reader_ = std::thread([this] { read_all(); });
    }
    ~Pty()
    {
        if (reader_.joinable())
            finish();
        if (master_ >= 0)
            close(master_);
    }
    int slave() const { return slave_; }
    // Everything the terminal received, once the window is done with it.
    std::string finish()
    {
        close(slave_);  // the reader sees the end
        reader_.join();
        return bytes_;
    }

private:
    void read_all()
    {
        const std::string question = "\x1b[6n";
        char buffer[4096];
        for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;) {
            bytes_.append(buffer, size_t(got));
            size_t at = bytes_.find(question);
            if (at != std::string::npos) {
                bytes_.erase(at, question.size());
                if (!reply_.empty() && write(master_, reply_.data(), reply_.size()) < 0)
                    ADD_FAILURE() << "no reply";
            }
        }
    }
    int master_ = -1, slave_ = -1;
    std::string reply_, bytes_;
    std::thread reader_;
};

// A terminal smaller than the model, used from the start: cells it does not have
// are never drawn.
TEST_F(HostConsoleDrawing, SmallTerminalIsClipped)
{
    Pty pty(60, 20);
    ASSERT_GE(pty.slave(), 0);
    host_console_reset(pty.slave());
    show(busy_comment());
    Terminal t(60, 20);
    t.play(pty.finish());
    expect_shows_the_model(t);
}

// At the first use the terminal is asked where its cursor is.
TEST_F(HostConsoleDrawing, TheWindowStartsAtTheTerminalsCursor)
{
    struct Case {
        int columns, rows;
        const char *reply;
        int origin;  // terminal row above the model's first
        int column, row;  // the model's cursor then
        int terminal_column, terminal_row;  // the terminal's, as the reply says
    } cases[] = {
        {80, 25, "\x1b[7;12R", 0, 12, 7, 12, 7},
        {100, 40, "\x1b[35;1R", 10, 1, 25, 1, 35},  // a tall terminal: the 25 rows ending at the cursor
        {80, 20, "\x1b[20;5R", -5, 5, 25, 5, 20},   // a short one shows the model's bottom rows
        {80, 20, "\x1b[3;90R", -5, 80, 8, 90, 3},   // a column beyond the model's last
        {80, 25, "", 0, 1, 1, 1, 1},                 // no answer: the top left
        {80, 25, "\x1b[garbage", 0, 1, 1, 1, 1},
    };
    for (const Case &c : cases) {
        host_console_reset(-1);
        ansi_state = AnsiState{};
        Pty pty(c.columns, c.rows, c.reply);
        ASSERT_GE(pty.slave(), 0);
        host_console_attach_terminal(pty.slave());
        EXPECT_EQ(host_console().column, c.column) << c.reply;
        EXPECT_EQ(host_console().row, c.row) << c.reply;
        show("\\e[1;36mhere\n" + busy_comment());
        Terminal t(c.columns, c.rows);
        t.origin = c.origin;
        t.column = c.terminal_column - 1;
        t.row = c.terminal_row - 1;
        t.play(pty.finish());
        expect_shows_the_model(t);
    }
}

}  // namespace
