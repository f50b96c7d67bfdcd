// platform.h -- the low-level services each backend supplies: DOS handles, the
// process, the clock, the keyboard and the break signal.
//
// The DOS backend issues INT 21h; the host backend maps every call onto POSIX.
// Nothing above this layer knows which one it runs on.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"

struct DosVersion {
    uint8_t major;
    uint8_t minor;
};
DosVersion dos_version();

// Handles (DOS numbering: 0 input, 1 output, 2 error).
constexpr int16_t no_handle = -1;
enum SeekOrigin : uint8_t { seek_from_start = 0, seek_from_current = 1, seek_from_end = 2 };

int32_t handle_read(int16_t handle, void *dst, uint16_t count);       // bytes read, -1 on error
int32_t handle_read_far(int16_t handle, FarPtr dst, uint16_t count);
int32_t handle_write(int16_t handle, const void *src, uint16_t count);  // bytes written, -1 on error
int32_t handle_write_far(int16_t handle, FarPtr src, uint16_t count);
int32_t handle_seek(int16_t handle, int32_t offset, SeekOrigin origin);  // new position, -1 on error
void handle_close(int16_t handle);
// The device information word of IOCTL 4400h (0x80: character device, 0x04: NUL,
// 0x20: binary mode, 0x40: at end of a file for input); 0 when the call fails.
uint16_t handle_device_info(int16_t handle);
// Gives the file behind the handle a DOS date-time (DOS 5701h).
bool handle_set_stamp(int16_t handle, uint32_t stamp);
// Makes target refer to what source refers to (DOS 46h).
bool handle_redirect(int16_t target, int16_t source);

// The process.
[[noreturn]] void terminate_process(uint16_t code);  // ends at once, no clean-up
// Registers the one routine exit_process runs before the process ends.
void register_exit_handler(void (*handler)());
// Runs the exit handler (once), flushes the standard streams and ends the process.
[[noreturn]] void exit_process(uint16_t code);

// The program's own file as the system names it (DOS 3.0+: after the environment
// strings; the host: /proc/self/exe). False when it cannot tell.
bool own_executable_path(char *buffer, uint16_t size);

// Time of day from the system clock.
struct TimeOfDay {
    uint8_t hours, minutes, seconds, hundredths;
};
TimeOfDay time_of_day();
void sleep_seconds(uint16_t count);

// Keyboard and break.
// Asks for the keyboard status (DOS 0Bh), the point where a pending break is acted on.
void poll_keyboard();
// The same, named for what it is for: letting a pending Ctrl-Break act.
inline void poll_break() { poll_keyboard(); }
bool key_waiting();     // DOS 0Bh: a key is waiting at the console
void read_key_no_echo();  // DOS 07h
// Reads a line from the console with DOS buffered input (0Ah); max counts the
// carriage return. Returns the characters typed (without the carriage return).
uint16_t console_read_line(char *buffer, uint8_t max);
// The console calls DOS allows inside a critical-error routine: one character to
// standard output (02h), and one key read without echo after the type-ahead is
// cleared (0Ch with 08h).
void console_write_char(char c);
char console_read_key_flushed();
// Installs the break (Ctrl-C / Ctrl-Break) routine; false when the runtime refuses.
bool install_break_routine(void (*routine)());
// After a break: further breaks are ignored.
void ignore_further_breaks();
// Ends the program the way the system ends it on a break, without clean-up.
[[noreturn]] void default_break_action();

// Starts a program (a path as given: no search, no command interpreter, so nothing
// in an argument is read as a redirection or a second command) with the
// null-terminated argument list, waits for it and ignores its exit status; false
// when it could not be started (on DOS also when the arguments pass the 126
// characters of a command tail or the environment block cannot be built).
bool run_program(const char *program, const char *const *arguments);

// A DOS critical error (INT 24h) as its routine sees it.
struct CriticalError {
    uint8_t error_class;         // AH: bit 0 set when writing, bit 7 set when not a disk error
    uint8_t drive;               // AL: 0 = A:, for disk errors
    uint8_t error_code;          // low byte of DI
    uint16_t device_attributes;  // of the device driver header (bit 15: character device)
    char device_name[9];         // the header's 8-character name, blanks kept, terminated
};
// Retry, abort and fail are DOS's own answers. Quit (DOS 3.1 and later) answers fail
// and ends the run through the break routine as soon as the failed call returns:
// not every DOS ends a program through INT 23h after an abort, and one that ends
// it directly skips the program's clean-up.
enum CriticalAnswer : uint8_t { critical_retry = 1, critical_abort = 2, critical_fail = 3, critical_quit = 4 };
// Installs the critical-error routine; it may use DOS functions 01h to 0Ch only
// (key_waiting and the console calls above). The host has no critical errors and
// never calls it.
bool install_critical_error_routine(CriticalAnswer (*routine)(const CriticalError &error));

// A flat module image loaded at offset 256 of its own paragraph-aligned segment
// (which owns extent bytes from its start), called far at entry with DS = ES = SS =
// that segment, SP = stack and CX:DX = the far address of request, a block in the
// data segment. Before the call the far address of the return routine is stored in
// the request at return_slot, and each buffer's far address at its address_slot;
// the module ends with a far jump to the return routine. False when the module did
// not come back (the host stops a module that runs away or calls an interrupt; on DOS
// guards stop one that calls a terminate function or runs on past a time limit).
struct ModuleBuffer {
    void *bytes;            // near; the module may change them in place
    uint16_t count;
    uint16_t address_slot;  // offset in the request of the buffer's far address
};
struct ModuleCall {
    FarPtr segment;
    uint32_t extent;
    uint16_t entry;
    uint16_t stack;
    uint8_t *request;
    uint16_t request_bytes;
    uint16_t return_slot;
    const ModuleBuffer *buffers;
    uint8_t buffer_count;
};
bool run_loaded_module(const ModuleCall &call);
