// dos_call.h -- the register-level seam of the DOS backend.
//
// Every DOS service the backend uses goes through dos_call, one INT 21h with the
// registers of a Registers record. The real one (dos_system.cpp) issues the
// interrupt; the backend's unit tests compile the same callers on the host against
// a scripted stand-in. Register fields are as wide as a pointer, so that a near
// buffer is passed by storing its address: on DOS that address is its offset in the
// data segment, on the host the stand-in reads the buffer through it.
#pragma once
#include <stdint.h>

#include "dos/platform.h"

// The data segment (DS = SS = ES), set by the start-up; the default of every call.
extern uint16_t dos_data_segment;
// The version DOS reported at start-up (30h).
extern DosVersion reported_dos_version;

// Functions that assembly calls or that are assembly take their arguments on the
// stack, whatever convention the rest of the program is built with.
#if defined(__i386__)
#define STACK_ARGUMENTS __attribute__((regparm(0)))
#else
#define STACK_ARGUMENTS
#endif

struct Registers {
    uintptr_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t ds = dos_data_segment;  // another segment only for far buffers
    uint16_t es = dos_data_segment;  // also returned (2Fh, 35h)
    uint8_t carry = 0;               // loaded before the call, returned after it
};

// INT 21h. On return ax..di hold the 16-bit results, carry the carry flag.
STACK_ARGUMENTS void dos_call(Registers &r);
// 3Fh (read) or 40h (write) of count bytes at segment:offset; bytes moved, -1 on an
// error. A write of 0 bytes is never issued: DOS would cut the file there.
int32_t handle_transfer(uint16_t function, int16_t handle, uint16_t segment, uintptr_t offset, uint16_t count);
// Calls the country case-map routine (a far address, segment high) with c in AL.
STACK_ARGUMENTS uint8_t call_case_map(uint32_t routine, uint8_t c);
// The INT 24h entry that answers every critical error with "fail" (segment high).
uint32_t fail_critical_errors_entry();

// Load and execute (4B00h) with DS:DX = program and ES:BX = parameters, the 4B00h
// parameter block; waits for the child. False when DOS could not start it.
bool dos_execute(const char *program, const void *parameters);

// A long-name call: AX = function, carry set beforehand so that a DOS without the
// 71xxh functions reads as a failure. Sets dos_error_number; true on success.
bool lfn_call(uint16_t function, Registers &r);
// 7160h CL = 1: the short (8.3) form of path in out; its length, 0 on failure
// (also when size is below 80, without asking).
uint16_t short_name_of(const char *path, char *out, uint16_t size);

// The long-name forms of the path operations, reached through this table while
// lfn_mode is on. Only probe_long_names installs it (dos_long_names.cpp), so a
// program that never probes links none of them.
struct FoundFile;
struct LongNameForms {
    bool (*call)(uint16_t function, Registers &r);  // lfn_call
    uint16_t (*short_name)(const char *path, char *out, uint16_t size);
    bool (*create)(const char *path);  // 716Ch: created or truncated under its long name
    bool (*find)(const char *path, uint16_t attribute_mask, FoundFile &found);  // 714Eh, 71A1h
};
extern const LongNameForms *long_name_forms;
// Turns lfn_mode on with the forms (probe_long_names, and the tests).
void use_long_name_forms();

// The country case map of upcase_string is looked up again on its next use.
void forget_case_map();

// Standard output is written at once when it is a device (the console), buffered
// when it is a file.
void update_output_mode();

inline bool dos_at_least(uint8_t major, uint8_t minor)
{
    return reported_dos_version.major > major ||
           (reported_dos_version.major == major && reported_dos_version.minor >= minor);
}
