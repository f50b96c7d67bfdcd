// screen_dump.cpp -- SCRDUMP.EXE: writes the screen as the program before it left it
// to SCREEN.DMP in the current folder: the text memory of an 80x25 colour screen
// (character, then attribute, row by row) and the cursor's column and row from 1.
//
// Run by the DOSBox harness after a self-extractor (tests/e2e/dos_screen_test.cpp).
#include "dos/console_window.h"
#include "dos/file_services.h"
#include "dos/stream.h"

namespace {

constexpr uint16_t text_memory = 0xB800;
constexpr uint16_t screen_bytes = 80 * 25 * 2;

uint8_t dump[screen_bytes + 2];

}  // namespace

void program_main(int, char **)
{
    far_copy_out(dump, FarPtr{0, text_memory}, screen_bytes);
    dump[screen_bytes] = console_column();
    dump[screen_bytes + 1] = console_row();
    Stream *out = open_stream("SCREEN.DMP", "wb");
    if (out == nullptr)
        exit_process(1);
    bool written = stream_write(out, dump, sizeof dump) == sizeof dump;
    written = stream_close(out) && written;
    exit_process(written ? 0 : 1);
}
