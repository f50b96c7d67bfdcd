// comment_display.cpp -- plain comment text, and the hand-over to the ANSI interpreter.
#include "console/comment_display.h"

#include "console/ansi_renderer.h"
#include "dos/console_window.h"
#include "dos/format.h"

namespace full {

namespace {
constexpr char escape = 27;
}

void show_comment(FarPtr text)
{
    bool ansi = false;
    for (uint16_t i = 0;; ++i) {
        char c = (char)far_get8(text, i);
        if (c == '\0')
            break;
        if (c == escape)
            ansi = true;
        if (ansi) {
            ansi_put(c);
            if (c == '\n')
                ansi_put('\r');
            continue;
        }
        if ((unsigned char)c < 32 && c != '\t' && c != '\n' && c != '\r')
            c = '?';
        print_char(c);
    }
    if (ansi) {
        ansi_put('\n');
        console_flush();
    }
}

}  // namespace full
