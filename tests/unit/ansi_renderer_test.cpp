// ansi_renderer_test.cpp -- comments drawn by the ANSI interpreter, read back from
// the host's model of the text window.
#include <string>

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
constexpr uint8_t grey = 0x07;

struct Position {
    int column, row;
    bool operator==(const Position &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Position &p) { return out << "(" << p.column << "," << p.row << ")"; }

Position cursor() { return {host_console().column, host_console().row}; }

// The characters of one row of the window, from column 1.
std::string row_text(int row, int length = host_console_columns)
{
    std::string text;
    for (int column = 1; column <= length; ++column)
        text += char(host_console().cells[row - 1][column - 1].character);
    return text;
}

uint8_t attribute_at(int column, int row) { return host_console().cells[row - 1][column - 1].attribute; }

// Text with ESC written as \e.
std::string sequence(const std::string &text)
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

void feed(const std::string &text)
{
    for (char c : sequence(text))
        ansi_put(c);
}

// show_comment on a comment; returns what it printed on standard output.
std::string show(const std::string &text)
{
    std::string comment = sequence(text);
    testing::internal::CaptureStdout();
    show_comment(FarPtr{reinterpret_cast<uint8_t *>(comment.data())});
    stream_flush(standard_output);
    return testing::internal::GetCapturedStdout();
}

class Ansi : public testing::Test {
protected:
    // A blank window drawn nowhere, and the interpreter as at the start of a run.
    void SetUp() override
    {
        host_console_reset(-1);
        ansi_state = AnsiState{};
    }
};

TEST_F(Ansi, CommentWithoutEscapeGoesToStandardOutputWithControlsAsQuestionMarks)
{
    EXPECT_EQ(show("Bell\a tab\t cr\r lf\n\x01\x1f end"), "Bell? tab\t cr\r lf\n?? end");
    EXPECT_EQ(cursor(), (Position{1, 1}));
    EXPECT_EQ(row_text(1), std::string(80, ' '));
}

TEST_F(Ansi, TextBeforeTheFirstEscapeOnStandardOutputTheRestOnTheWindow)
{
    EXPECT_EQ(show("Hello\e[1;31mRed"), "Hello");
    EXPECT_EQ(row_text(1, 4), "Red ");
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(attribute_at(column, 1), 0x0C) << column;  // light red on black
    EXPECT_EQ(cursor(), (Position{4, 2}));                  // the closing line feed
}

TEST_F(Ansi, AfterTheFirstEscapeControlsPassAndEveryLineFeedReturnsTheCarriage)
{
    EXPECT_EQ(show("\e[mone\ntwo\a\x01"), "");
    EXPECT_EQ(row_text(1, 4), "one ");
    EXPECT_EQ(row_text(2, 5), "two\x01 ");  // BEL sounds, other controls are cells
    EXPECT_EQ(cursor(), (Position{5, 3}));
}

TEST_F(Ansi, ClearingTheWindow)
{
    for (const char *clear : {"\e[2J", "\e[0J", "\e[J"}) {
        host_console_reset(-1);
        feed("\e[44mfilled\e[10;20Hmore");
        feed(clear);
        EXPECT_EQ(cursor(), (Position{1, 1})) << clear;
        for (int row = 1; row <= host_console_rows; ++row) {
            EXPECT_EQ(row_text(row), std::string(80, ' ')) << clear << " row " << row;
            EXPECT_EQ(attribute_at(80, row), 0x17) << clear;  // cleared in the current attribute
        }
    }
}

TEST_F(Ansi, ClearingToTheEndOfTheLine)
{
    feed("abcdefgh\e[3D\e[42m\e[K");
    EXPECT_EQ(row_text(1, 6), "abcde ");
    EXPECT_EQ(attribute_at(5, 1), grey);
    EXPECT_EQ(attribute_at(6, 1), 0x27);
    EXPECT_EQ(attribute_at(80, 1), 0x27);
    EXPECT_EQ(attribute_at(1, 2), grey);
    EXPECT_EQ(cursor(), (Position{6, 1}));
}

TEST_F(Ansi, CursorPositions)
{
    struct Case {
        const char *text;
        Position expected;
    } cases[] = {
        {"\e[5;10H", {10, 5}},
        {"\e[5;10f", {10, 5}},
        {"\e[5;10H\e[H", {1, 1}},
        {"\e[5;10H\e[0;0H", {10, 5}},    // row 0 is outside: ignored
        {"\e[5;10H\e[7H", {1, 7}},       // a missing column counts as 1
        {"\e[25;80H", {80, 25}},
        {"\e[5;10H\e[26;1H", {10, 5}},
        {"\e[5;10H\e[1;81H", {10, 5}},
        {"\e[?7h", {1, 7}},              // '?' ignored, h upper-cased into H
        {"\e[1;2x3H", {23, 1}},          // an unknown letter is collected and ignored
        {"\e[5;10H\e[3A", {10, 2}},
        {"\e[5;10H\e[5A", {10, 5}},      // row 0: the move is ignored, not clamped
        {"\e[5;10H\e[A", {10, 4}},
        {"\e[5;10H\e[20B", {10, 25}},
        {"\e[5;10H\e[21B", {10, 5}},
        {"\e[5;10H\e[70C", {80, 5}},
        {"\e[5;10H\e[71C", {10, 5}},
        {"\e[5;10H\e[9D", {1, 5}},
        {"\e[5;10H\e[10D", {10, 5}},
        {"\e[5;10H\e[0A", {10, 5}},
        {"\e[20;1H\e[123A", {1, 8}},     // the third digit is ignored: up 12
        {"\e[3;1H\e[123A", {1, 3}},
        {"\e[5;10H\e[99D", {10, 5}},
        {"\e[5;10H\e[99C", {10, 5}},
        {"\e[5;10H\e[N", {10, 5}},
    };
    for (const Case &c : cases) {
        SetUp();
        feed(c.text);
        EXPECT_EQ(cursor(), c.expected) << c.text;
    }
}

TEST_F(Ansi, SaveAndRestore)
{
    feed("\e[u");
    EXPECT_EQ(cursor(), (Position{1, 1}));  // before any save
    feed("\e[12;34H\e[s\e[2J\e[5B\e[3Cxyz\e[u");
    EXPECT_EQ(cursor(), (Position{34, 12}));
    EXPECT_EQ(ansi_state.saved_column, 34);
    EXPECT_EQ(ansi_state.saved_row, 12);
}

TEST_F(Ansi, AttributeParameters)
{
    struct Case {
        const char *text;
        uint8_t attribute;
        bool bold, blink;
    } cases[] = {
        {"\e[m", grey, false, false},  // no parameter: nothing changes
        {"\e[1;44m\e[0m", grey, false, false},
        {"\e[1m", 0x0F, true, false},
        {"\e[5m", 0x87, false, true},
        {"\e[1;5m", 0x8F, true, true},
        {"\e[;5m", 0x8F, true, true},  // an empty parameter counts as 1
        {"\e[5;1m", 0x0F, true, true},  // bold sets the text colour: the blink bit goes
        {"\e[31m", 0x04, false, false},
        {"\e[1;31m", 0x0C, true, false},
        {"\e[5;31m", 0x84, false, true},
        {"\e[1;5;36m", 0x8B, true, true},
        {"\e[44m", 0x17, false, false},
        {"\e[0;44m\e[7m", 0x71, false, false},  // reverse: blue on light grey
        {"\e[0;44m\e[8m", 0x11, false, false},  // concealed: blue on blue
        {"\e[1;5;44m\e[7m", 0x71, true, true},  // reverse drops intensity and blink
        {"\e[33;41m\e[4m\e[99m\e[38m\e[48m", 0x46, false, false},  // unknown values are ignored
        {"\e[1;33m\e[0m\e[33m", 0x06, false, false},
    };
    for (const Case &c : cases) {
        SetUp();
        feed(c.text);
        EXPECT_EQ(console_attribute(), c.attribute) << c.text;
        EXPECT_EQ(ansi_state.bold, c.bold) << c.text;
        EXPECT_EQ(ansi_state.blink, c.blink) << c.text;
    }
}

TEST_F(Ansi, ColourTable)
{
    const uint8_t attribute_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int n = 0; n < 8; ++n) {
        SetUp();
        feed("\e[" + std::to_string(30 + n) + "m");
        EXPECT_EQ(console_attribute(), attribute_colour[n]) << n;
        feed("\e[" + std::to_string(40 + n) + "m");
        EXPECT_EQ(console_attribute(), attribute_colour[n] | attribute_colour[n] << 4) << n;
    }
}

TEST_F(Ansi, LongSequencesAreDroppedAtTheTwentiethCharacter)
{
    // ESC[1 and 19 characters that are not final letters: dropped, the 'm' after
    // them is text.
    feed("\e[1" + std::string(19, ';') + "m");
    EXPECT_EQ(console_attribute(), grey);
    EXPECT_EQ(row_text(1, 2), "m ");
    EXPECT_FALSE(ansi_state.esc_seen);
    EXPECT_EQ(ansi_state.sequence_length, 0);

    // A final letter as the twentieth character does not act either.
    SetUp();
    feed("\e[" + std::string(19, '1') + "m!");
    EXPECT_EQ(console_attribute(), grey);
    EXPECT_EQ(row_text(1, 2), "! ");

    // The nineteenth still does.
    SetUp();
    feed("\e[" + std::string(17, ';') + "1m!");
    EXPECT_EQ(console_attribute(), 0x0F);
    EXPECT_EQ(row_text(1, 2), "! ");
}

TEST_F(Ansi, EscapeWithoutBracketShowsWhatFollowsAndWaitsForTheBracket)
{
    feed("\ex[1mB");
    EXPECT_EQ(row_text(1, 3), "xB ");
    EXPECT_EQ(attribute_at(1, 1), grey);
    EXPECT_EQ(attribute_at(2, 1), 0x0F);
}

TEST_F(Ansi, WritingWrapsAtTheLastColumnAndScrollsAtTheBottom)
{
    feed("\e[25;79Habc");
    EXPECT_EQ(row_text(24, 80).substr(78), "ab");
    EXPECT_EQ(row_text(25, 2), "c ");  // the window scrolled once
    EXPECT_EQ(cursor(), (Position{2, 25}));
    feed("\e[1;46m\n");
    EXPECT_EQ(row_text(24, 2), "c ");
    EXPECT_EQ(row_text(25), std::string(80, ' '));
    EXPECT_EQ(attribute_at(1, 25), 0x3F);  // the new line in the current attribute
    EXPECT_EQ(cursor(), (Position{2, 25}));
}

TEST_F(Ansi, CarriageReturnBackspaceAndBell)
{
    feed("\e[mabc\bd\rX\b\b\a");
    EXPECT_EQ(row_text(1, 4), "Xbd ");
    EXPECT_EQ(cursor(), (Position{1, 1}));
}

TEST_F(Ansi, StateCarriesOverFromOneCommentToTheNext)
{
    // The first comment sets a colour and leaves a sequence unfinished; its closing
    // line feed is collected into the sequence and ignored there.
    EXPECT_EQ(show("Hello\e[32mgreen\e[1;3"), "Hello");
    EXPECT_EQ(attribute_at(1, 1), 0x02);
    EXPECT_TRUE(ansi_state.bracket_seen);
    EXPECT_EQ(ansi_state.sequence_length, 4);
    // The second goes on with it: 1;3, then 4m, makes bold and colour 34.
    EXPECT_EQ(show("Next\e4mblue"), "Next");
    EXPECT_EQ(row_text(1, 10), "greenblue ");
    EXPECT_EQ(attribute_at(6, 1), 0x09);
    EXPECT_TRUE(ansi_state.bold);
    // A third without ESC is plain text; the attribute stays for later comments.
    EXPECT_EQ(show("plain\n"), "plain\n");
    EXPECT_EQ(show("\e[31mred"), "");
    EXPECT_EQ(row_text(2, 13).substr(9), "red ");  // where the second comment's line feed left it
    EXPECT_EQ(attribute_at(10, 2), 0x0C);          // still bold
}

TEST_F(Ansi, EscapeInsideASequenceIsSwallowed)
{
    feed("\e[1\e[2m");
    EXPECT_EQ(console_attribute(), grey);  // one parameter, 12
    EXPECT_FALSE(ansi_state.bracket_seen);
    EXPECT_EQ(row_text(1, 1), " ");
}

}  // namespace
