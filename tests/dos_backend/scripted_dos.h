// scripted_dos.h -- a scripted stand-in for INT 21h, so that the DOS backend's
// register-level code runs on the host.
//
// A test lists the calls it expects, in order, each with the AX it must carry and
// what "DOS" answers (registers, carry, bytes written into the caller's buffers,
// which the register fields address directly on the host). Every call is logged; a
// call that is not the next expected one fails the test and returns with the carry
// set.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos16/dos_call.h"

namespace scripted {

constexpr uint16_t data_segment = 0x2000;                  // dos_data_segment in the tests
constexpr uint32_t fail_entry = (0x0100u << 16) | 0x0042u;  // fail_critical_errors_entry()

struct Step {
    uint16_t ax;                               // the AX the call must carry
    std::function<void(Registers &)> answer;   // fills the results; nothing: success
};

struct Call {
    Registers entry;      // as the backend issued it
    std::string dx_text;  // the texts DS:DX and DS:SI pointed at then (when they were pointers)
    std::string si_text;
};

// A fresh script for DOS major.minor; clears the log and the backend's run state.
void start(uint8_t major, uint8_t minor, std::vector<Step> steps);
// Every expected call was made.
void expect_done();
const std::vector<Call> &calls();

// Answers.
std::function<void(Registers &)> fail(uint16_t error);  // carry set, AX = error
std::function<void(Registers &)> result_ax(uint16_t ax);
// The text a register points at now (a near buffer on the host).
std::string text_at(uintptr_t address);

// Case-map calls made through call_case_map (routine, character).
struct CaseMapCall {
    uint32_t routine;
    uint8_t c;
};
extern std::vector<CaseMapCall> case_map_calls;

}  // namespace scripted
