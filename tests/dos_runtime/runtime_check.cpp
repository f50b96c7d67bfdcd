// runtime_check.cpp -- checks of the DOS runtime that need a real-mode machine: far
// memory across segments, the string routines, INT 21h register passing, far handle
// transfers, the start-up's arguments and own path, the interrupt entries, and the
// far call into a loaded module.
//
// Built by the DOS build as RUNCHECK.EXE and run in DOSBox by dos_runtime_test.cpp
// with the arguments  one "two three" four . Prints "ok NAME" or "FAIL NAME" per
// check and exits with the number of failures.
#include "dos/dos16/dos_call.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/platform.h"
#include "dos/stream.h"
#include "dos/text.h"
#include "dos/file_services.h"

namespace {

uint16_t failures;

void check(const char *name, bool ok)
{
    print(ok ? "ok %s\n" : "FAIL %s\n", name);
    if (!ok)
        ++failures;
}

uint16_t segment_ds()
{
    uint16_t value;
    asm volatile("movw %%ds, %0" : "=r"(value));
    return value;
}

uint16_t segment_es()
{
    uint16_t value;
    asm volatile("movw %%es, %0" : "=r"(value));
    return value;
}

void check_far_memory()
{
    FarPtr block = far_alloc(70000);
    check("far_alloc of 70000 bytes", !far_is_null(block) && block.offset == 0);
    if (far_is_null(block))
        return;
    bool same = true;
    for (uint16_t i = 32760; i < 32780; ++i)
        far_put16(block, i, (uint16_t)(i * 7u));
    for (uint16_t i = 32760; i < 32780; ++i)
        same = same && far_get16(block, i) == (uint16_t)(i * 7u);
    check("far_get16 and far_put16 across the first 64 KB", same);

    FarPtr beyond = far_offset(block, 65537);
    check("far_offset normalises", beyond.offset == 1 && beyond.segment == block.segment + 0x1000u);
    far_put8(beyond, 0, 0xA5);
    check("far_put8 beyond 64 KB", far_get8(far_offset(block, 65536), 1) == 0xA5);

    const char text[] = "real mode";
    far_copy_in(far_offset(block, 100), text, sizeof text);
    char back[sizeof text] = {};
    far_copy_out(back, far_offset(block, 100), sizeof text);
    check("far_copy_in and far_copy_out", strcmp(back, text) == 0);

    far_put8(block, 210, '#');
    far_fill(far_offset(block, 200), 'x', 10);
    check("far_fill", far_get8(block, 200) == 'x' && far_get8(block, 209) == 'x' && far_get8(block, 210) == '#');
    check("ES equals DS after the far accessors", segment_es() == segment_ds());

    // A far buffer written to a file and read back through the far handle calls.
    Stream *file = open_stream("RUNCHECK.TMP", "wb+");
    check("open_stream wb+", file != nullptr);
    if (file != nullptr) {
        for (uint16_t i = 0; i < 3000; ++i)
            far_put8(block, i, (uint8_t)(i * 13u));
        bool written = handle_write_far(file->handle, block, 3000) == 3000;
        handle_seek(file->handle, 0, seek_from_start);
        FarPtr other = far_offset(block, 40000);
        bool read = handle_read_far(file->handle, other, 3000) == 3000;
        bool equal = true;
        for (uint16_t i = 0; i < 3000; ++i)
            equal = equal && far_get8(other, i) == (uint8_t)(i * 13u);
        check("handle_write_far and handle_read_far", written && read && equal);
        check("DS is the data segment after a far transfer", segment_ds() == dos_data_segment);
        close_stream(file);
        check("delete_file of the regular file", delete_file("RUNCHECK.TMP") && !file_exists("RUNCHECK.TMP"));
    }
    check("delete_file refuses the NUL device", !delete_file("NUL"));

    // DOS allocates first fit: the block released is the one handed out again.
    far_release(block);
    FarPtr again = far_alloc(70000);
    check("far_release gives the memory back", again.segment == block.segment);
    far_release(again);
}

void check_strings()
{
    char buffer[16];
    strcpy(buffer, "abcdefgh");
    memmove(buffer + 2, buffer, 5);
    check("memmove upwards over itself", memcmp(buffer, "ababcdeh", 8) == 0);
    strcpy(buffer, "abcdefgh");
    memmove(buffer, buffer + 3, 5);
    check("memmove downwards over itself", memcmp(buffer, "defghfgh", 8) == 0);
    memset(buffer, 'z', 4);
    check("memset", memcmp(buffer, "zzzzhfgh", 8) == 0);
    check("memcmp sign", memcmp("a\x90", "a\x10", 2) > 0 && memcmp("a", "b", 1) < 0);
    check("strcmp", strcmp("abc", "abd") < 0 && strcmp("b", "a") > 0 && strcmp("same", "same") == 0);
    check("strlen", strlen("") == 0 && strlen("four") == 4);
    const char *path = "C:\\DIR\\FILE.EXT";
    check("strchr and strrchr", strchr(path, '\\') == path + 2 && strrchr(path, '\\') == path + 6 &&
                                     strrchr(path, '/') == nullptr);
}

void check_dos_calls(int argc, char **argv)
{
    Registers r;
    r.ax = 0x3D00;
    r.dx = (uintptr_t) "NOSUCH.XYZ";
    dos_call(r);
    check("a failing call returns the carry and the error", r.carry == 1 && r.ax == 2);
    check("DS and ES unchanged after INT 21h", segment_ds() == dos_data_segment && segment_es() == dos_data_segment);

    Registers dta;
    dta.ax = 0x2F00;
    dos_call(dta);
    check("ES comes back from INT 21h (the start-up DTA is in the PSP)", dta.es != dos_data_segment && dta.bx == 0x80);

    check("the command tail splits at blanks, quotes group", argc == 4 && strcmp(argv[1], "one") == 0 &&
                                                                 strcmp(argv[2], "two three") == 0 &&
                                                                 strcmp(argv[3], "four") == 0);
    char own[128];
    bool found = own_executable_path(own, sizeof own);
    uint16_t length = found ? (uint16_t)strlen(own) : 0;
    check("own path after the environment", found && length > 12 && strcmp(own + length - 12, "RUNCHECK.EXE") == 0);

    char upper[] = "abc";
    upcase_string(upper);
    check("upcase_string", strcmp(upper, "ABC") == 0);
}

bool break_seen;
void note_break() { break_seen = true; }

CriticalError critical_seen;
CriticalAnswer critical_answer = critical_fail;
CriticalAnswer note_critical(const CriticalError &error)
{
    critical_seen = error;
    return critical_answer;
}

void dos_version_call()
{
    Registers r;
    r.ax = 0x3000;
    dos_call(r);
}

void check_interrupt_entries()
{
    // INT 23h entered with DS pointing elsewhere, as DOS may enter it.
    install_break_routine(note_break);
    FarPtr elsewhere = far_alloc(16);
    asm volatile("pushw %%ds\n\tmovw %w0, %%ds\n\tint $0x23\n\tpopw %%ds" : : "r"(elsewhere.segment) : "memory");
    check("INT 23h runs the break routine with our data segment", break_seen);
    ignore_further_breaks();

    // INT 24h with a character device header at BP:SI.
    FarPtr header = far_alloc(32);
    far_fill(header, 0, 32);
    far_put8(header, 5, 0x80);  // attribute word 8000h: a character device
    far_copy_in(far_offset(header, 10), "PRN     ", 8);
    install_critical_error_routine(note_critical);
    uint32_t ax = 0x0102, cx = 0x1111, dx = 0x2222, bx = 0x3333;
    uint32_t di = 0x000A, si = header.offset, bp = header.segment;
    asm volatile("pushl %%ebp\n\tmovl %[bp], %%ebp\n\tint $0x24\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di), "+S"(si)
                 : [bp] "m"(bp)
                 : "memory");
    check("INT 24h answers with the routine's AL", (ax & 0xFF) == critical_fail && (ax >> 8) == 0x01);
    check("INT 24h keeps the other registers", bx == 0x3333 && cx == 0x1111 && dx == 0x2222 && di == 0x000A);
    check("INT 24h passes class, drive, code and device", critical_seen.error_class == 0x01 &&
                                                              critical_seen.drive == 0x02 &&
                                                              critical_seen.error_code == 0x0A &&
                                                              critical_seen.device_attributes == 0x8000 &&
                                                              strcmp(critical_seen.device_name, "PRN     ") == 0);

    // Quit: DOS is told fail, and the next DOS call (here the one that prints the
    // first check), once it has returned, runs the break routine in place of
    // returning to its caller.
    install_break_routine(note_break);
    break_seen = false;
    critical_answer = critical_quit;
    ax = 0x0102;
    asm volatile("pushl %%ebp\n\tmovl %[bp], %%ebp\n\tint $0x24\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di), "+S"(si)
                 : [bp] "m"(bp)
                 : "memory");
    bool seen_at_once = break_seen;
    check("INT 24h answers quit with fail", (ax & 0xFF) == critical_fail);
    bool seen_after_call = break_seen;
    check("a quit waits for the failed call", !seen_at_once);
    check("the call after a quit runs the break routine", seen_after_call);
    break_seen = false;
    dos_version_call();
    check("the break routine runs once for a quit", !break_seen);
    ignore_further_breaks();
    critical_answer = critical_fail;

    far_release(header);
    far_release(elsewhere);
}


// A module that writes down the registers it was entered with into the request (DS,
// ES, SS, SP, CS at 0, 2, 4, 6, 8), then spoils DS, SS, SP and the direction flag
// before its far jump through the return address at 10.
const uint8_t register_probe[] = {
    0x8C, 0xD8,              // mov ax, ds
    0x8C, 0xC3,              // mov bx, es
    0x8C, 0xD6,              // mov si, ss
    0x89, 0xE5,              // mov bp, sp
    0x8E, 0xC1,              // mov es, cx
    0x89, 0xD7,              // mov di, dx
    0x26, 0x89, 0x05,        // mov [es:di], ax
    0x26, 0x89, 0x5D, 0x02,  // mov [es:di+2], bx
    0x26, 0x89, 0x75, 0x04,  // mov [es:di+4], si
    0x26, 0x89, 0x6D, 0x06,  // mov [es:di+6], bp
    0x8C, 0xC8,              // mov ax, cs
    0x26, 0x89, 0x45, 0x08,  // mov [es:di+8], ax
    0xBD, 0x34, 0x12,        // mov bp, 0x1234
    0x8E, 0xDD,              // mov ds, bp
    0x8E, 0xD5,              // mov ss, bp
    0x89, 0xEC,              // mov sp, bp
    0xFD,                    // std
    0x26, 0xFF, 0x6D, 0x0A,  // jmp far [es:di+10]
};

void check_module_call()
{
    FarPtr block = far_alloc(sizeof register_probe + 1296u);
    FarPtr segment = far_offset(block, 16);
    far_copy_in(far_offset(segment, 256), register_probe, sizeof register_probe);
    uint16_t request[7] = {};
    volatile uint32_t kept = 0x5EC0DE01;
    ModuleCall call{.segment = segment,
                    .extent = sizeof register_probe + 1280u,
                    .entry = 256,
                    .stack = 1300,
                    .request = (uint8_t *)request,
                    .request_bytes = sizeof request,
                    .return_slot = 10,
                    .buffers = nullptr,
                    .buffer_count = 0};
    bool back = run_loaded_module(call);
    check("the module comes back to the program", back && kept == 0x5EC0DE01);
    check("DS and ES are ours again after the module", segment_ds() == dos_data_segment && segment_es() == dos_data_segment);
    check("the module runs with DS = ES = SS = CS = its segment",
          request[0] == segment.segment && request[1] == segment.segment && request[2] == segment.segment &&
              request[4] == segment.segment);
    check("the module's stack starts where asked", request[3] == 1300);
    far_release(block);
}

}  // namespace

void program_main(int argc, char **argv)
{
    check_far_memory();
    check_strings();
    check_dos_calls(argc, argv);
    check_interrupt_entries();
    check_module_call();
    print("%u failures\n", failures);
    exit_process(failures > 100 ? 100 : failures);
}
