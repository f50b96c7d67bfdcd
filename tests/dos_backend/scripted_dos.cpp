// scripted_dos.cpp -- the stand-in INT 21h and the rest the backend's files need on
// the host: the far heap of the streams and the run's fatal end.
#include "scripted_dos.h"

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "dos/file_services.h"
#include "dos/heap.h"
#include "run/program.h"
#include "fatal_end.h"

namespace scripted {

namespace {

std::vector<Step> script;
size_t next_step = 0;
std::vector<Call> log;

}  // namespace

std::vector<CaseMapCall> case_map_calls;

void start(uint8_t major, uint8_t minor, std::vector<Step> steps)
{
    script = std::move(steps);
    next_step = 0;
    log.clear();
    case_map_calls.clear();
    dos_data_segment = data_segment;
    reported_dos_version = DosVersion{major, minor};
    lfn_mode = false;
    no_share_mode = 0;
    overwrite_readonly = 0;
    dos_error_number = 0;
    forget_case_map();
}

void expect_done()
{
    EXPECT_EQ(next_step, script.size()) << "calls expected but not made, the next one AX=" << std::hex
                                        << (next_step < script.size() ? script[next_step].ax : 0);
}

const std::vector<Call> &calls() { return log; }

std::function<void(Registers &)> fail(uint16_t error)
{
    return [error](Registers &r) {
        r.carry = 1;
        r.ax = error;
    };
}

std::function<void(Registers &)> result_ax(uint16_t ax)
{
    return [ax](Registers &r) {
        r.carry = 0;
        r.ax = ax;
    };
}

std::string text_at(uintptr_t address) { return reinterpret_cast<const char *>(address); }

}  // namespace scripted

using namespace scripted;

void dos_call(Registers &r)
{
    // Register values above 64 KB can only be host addresses of buffers.
    auto text_of = [](uintptr_t value) { return value > 0xFFFF ? text_at(value) : std::string(); };
    log.push_back(Call{r, text_of(r.dx), text_of(r.si)});
    if (next_step >= script.size()) {
        ADD_FAILURE() << "unexpected call AX=" << std::hex << r.ax << " after the end of the script";
        r.carry = 1;
        return;
    }
    const Step &step = script[next_step++];
    if ((uint16_t)r.ax != step.ax) {
        ADD_FAILURE() << "call " << log.size() << ": AX=" << std::hex << r.ax << ", expected " << step.ax;
        r.carry = 1;
        return;
    }
    // A classic call returns with the carry clear unless the answer sets it; a
    // long-name call keeps the carry it came with unless the answer clears it.
    if ((step.ax >> 8) != 0x71)
        r.carry = 0;
    if (step.answer)
        step.answer(r);
    else
        r.carry = 0;
}

uint8_t call_case_map(uint32_t routine, uint8_t c)
{
    case_map_calls.push_back({routine, c});
    return (uint8_t)(c ^ 0x01);  // a map that is easy to recognise
}

uint32_t fail_critical_errors_entry() { return fail_entry; }

// Far memory is host memory here: far transfers are near ones.
int32_t handle_read_far(int16_t handle, FarPtr dst, uint16_t count) { return handle_read(handle, dst.address, count); }
int32_t handle_write_far(int16_t handle, FarPtr src, uint16_t count) { return handle_write(handle, src.address, count); }

FarPtr far_alloc(uint32_t bytes) { return FarPtr{static_cast<uint8_t *>(std::malloc(bytes))}; }
void far_release(FarPtr block) { std::free(block.address); }
uint32_t far_free_bytes() { return 0; }

// The seam of this test program: a fatal error comes back to the test as an exception.
void fatal_error(Fatal, const char *format, ...) { throw FatalEnd(format); }
void program_main(int, char **) {}
