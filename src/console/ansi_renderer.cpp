// ansi_renderer.cpp -- the ANSI interpreter: characters are collected after ESC[
// until a final letter, which acts on the parameters before it.
#include "console/ansi_renderer.h"

#include "dos/console_window.h"
#include "dos/text.h"

namespace full {

AnsiState ansi_state;

namespace {

constexpr char escape = 27;
constexpr char final_letters[] = "HFABCDNJMSUK";
// ESC[0;1;...: a sequence below the length limit holds at most this many parameters.
constexpr uint8_t parameter_limit = ansi_sequence_limit;
// ANSI colour n (30+n text, 40+n background) as an attribute colour.
const uint8_t attribute_colours[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Moves by a signed amount in 8 bits: a target before column or row 1 wraps to 157
// or more, beyond any text window, and is ignored like every target outside it.
void move_by(uint8_t columns, uint8_t rows)
{
    console_move_to((uint8_t)(console_column() + columns), (uint8_t)(console_row() + rows));
}

void apply_attribute_parameter(uint8_t value)
{
    AnsiState &s = ansi_state;
    uint8_t attribute = console_attribute();
    uint8_t text = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    if (value == 0) {
        console_set_text_colour(7);
        console_set_background(0);
        s.bold = s.blink = false;
    } else if (value == 1) {
        s.bold = true;
        console_set_text_colour(text | 0x08);
    } else if (value == 5) {
        s.blink = true;
        console_set_text_colour(attribute | 0x80);
    } else if (value == 7) {  // reverse
        console_set_text_colour(background);
        console_set_background(text & 0x07);
    } else if (value == 8) {  // concealed
        console_set_text_colour(background);
    } else if (value >= 30 && value <= 37) {
        console_set_text_colour((uint8_t)(attribute_colours[value - 30] + (s.bold ? 8 : 0) + (s.blink ? 128 : 0)));
    } else if (value >= 40 && value <= 47) {
        console_set_background(attribute_colours[value - 40]);
    }
}

}  // namespace

void ansi_execute()
{
    AnsiState &s = ansi_state;
    // P[1..count]; a parameter not given counts as 1, a third digit is ignored.
    uint8_t p[parameter_limit + 1];
    memset(p, 1, sizeof p);
    uint8_t count = 0, digits = 1;
    for (uint8_t i = 0; i + 1u < s.sequence_length; ++i) {
        char c = s.sequence[i];
        if (count == 0)
            count = 1;
        if (c >= '0' && c <= '9') {
            if (digits < 3) {
                uint8_t digit = (uint8_t)(c - '0');
                p[count] = digits == 1 ? digit : (uint8_t)(p[count] * 10 + digit);
                ++digits;
            }
        } else if (c == ';') {
            if (digits == 1)
                p[count] = 1;
            ++count;
            digits = 1;
        }
    }
    uint8_t n = p[1];
    char final = s.sequence[s.sequence_length - 1];
    if (final == 'A')
        move_by(0, (uint8_t)-n);
    else if (final == 'B')
        move_by(0, n);
    else if (final == 'C')
        move_by(n, 0);
    else if (final == 'D')
        move_by((uint8_t)-n, 0);
    else if (final == 'H' || final == 'F')
        console_move_to(p[2], n);
    else if (final == 'J')
        console_clear();
    else if (final == 'K')
        console_clear_to_line_end();
    else if (final == 'M')
        for (uint8_t i = 1; i <= count; ++i)
            apply_attribute_parameter(p[i]);
    else if (final == 'S') {
        s.saved_column = console_column();
        s.saved_row = console_row();
    } else if (final == 'U')
        console_move_to(s.saved_column, s.saved_row);
}

void ansi_put(char c)
{
    AnsiState &s = ansi_state;
    if (c == escape) {
        s.esc_seen = true;
        return;
    }
    if (c == '[' && s.esc_seen) {
        s.bracket_seen = true;
        return;
    }
    if (!(s.esc_seen && s.bracket_seen)) {
        console_put(c);
        return;
    }
    c = upcase_ascii(c);
    s.sequence[s.sequence_length++] = c;
    bool final = c != '\0' && strchr(final_letters, c) != nullptr;
    if (s.sequence_length < ansi_sequence_limit && !final)
        return;
    if (final && s.sequence_length < ansi_sequence_limit)
        ansi_execute();
    s.esc_seen = s.bracket_seen = false;
    s.sequence_length = 0;
}

}  // namespace full
