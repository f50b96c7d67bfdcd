// comment_display.cpp -- plain comment text, and the hand-over to the ANSI interpreter.
#include "console/comment_display.h"

#include "console/ansi_renderer.h"
#include "dos/console_window.h"
#include "dos/format.h"
#include "dos/shown_text.h"

namespace full {

namespace {
constexpr char escape = 27;
}

void show_comment(FarPtr text)
{
    bool ansi = false;
    auto byte_at = [text](uint16_t i) { return far_get8(text, i); };
    for (uint16_t i = 0;;) {
        char c = (char)byte_at(i);
        if (c == '\0')
            break;
        if (c == escape)
            ansi = true;
        if (ansi) {
            // The interpreter draws every byte as a glyph: nothing reaches a terminal.
            ansi_put(c);
            if (c == '\n')
                ansi_put('\r');
            ++i;
            continue;
        }
        uint8_t length = shown_length(byte_at, i, true);
        if (length == 0) {
            print_char('?');
            ++i;
        }
        for (; length > 0; --length)
            print_char((char)byte_at(i++));
    }
    if (ansi) {
        ansi_put('\n');
        console_flush();
    }
}

}  // namespace full
