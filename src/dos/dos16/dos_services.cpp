// dos_services.cpp -- handles, clock and keyboard of the DOS build, over dos_call.
#include "dos/dos16/dos_call.h"
#include "dos/stream.h"
#include "dos/text.h"

// Wraps single DOS functions: each wrapper fills a Registers, runs dos_call and reads the result
// from the registers or the carry. Reads and writes meet in handle_transfer, which takes a
// segment, so near buffers pass dos_data_segment; the start-up must have set that first.
uint16_t dos_data_segment;
DosVersion reported_dos_version;

namespace {

constexpr uint16_t device_bit = 0x80;
constexpr uint32_t hundredths_per_day = 24u * 3600u * 100u;

uint32_t hundredths_now()
{
    TimeOfDay now = time_of_day();
    return ((uint32_t)now.hours * 3600u + now.minutes * 60u + now.seconds) * 100u + now.hundredths;
}

}  // namespace

DosVersion dos_version() { return reported_dos_version; }

int32_t handle_transfer(uint16_t function, int16_t handle, uint16_t segment, uintptr_t offset, uint16_t count)
{
    // To DOS a write of zero bytes means cutting or extending the file to the current position, so
    // it never gets that far.
    if (function == 0x4000 && count == 0)
        return 0;
    Registers r;
    r.ax = function;
    r.bx = (uint16_t)handle;
    r.cx = count;
    r.ds = segment;
    r.dx = offset;
    dos_call(r);
    // Widening through uint16_t keeps large counts positive: FFFFh bytes come back as 65535,
    // distinct from the -1 of a failure.
    return r.carry ? -1 : (int32_t)(uint16_t)r.ax;
}

int32_t handle_read(int16_t handle, void *dst, uint16_t count)
{
    return handle_transfer(0x3F00, handle, dos_data_segment, (uintptr_t)dst, count);
}

int32_t handle_write(int16_t handle, const void *src, uint16_t count)
{
    return handle_transfer(0x4000, handle, dos_data_segment, (uintptr_t)src, count);
}

int32_t handle_seek(int16_t handle, int32_t offset, SeekOrigin origin)
{
    Registers r;
    // The origin goes into AL as it is, so SeekOrigin must keep DOS's values 0, 1 and 2.
    r.ax = 0x4200u | origin;
    r.bx = (uint16_t)handle;
    r.cx = (uint16_t)((uint32_t)offset >> 16);
    r.dx = (uint16_t)offset;
    dos_call(r);
    if (r.carry)
        return -1;
    return (int32_t)(((uint32_t)(uint16_t)r.dx << 16) | (uint16_t)r.ax);
}

void handle_close(int16_t handle)
{
    Registers r;
    r.ax = 0x3E00;
    r.bx = (uint16_t)handle;
    dos_call(r);
}

uint16_t handle_device_info(int16_t handle)
{
    Registers r;
    r.ax = 0x4400;
    r.bx = (uint16_t)handle;
    dos_call(r);
    return r.carry ? 0 : (uint16_t)r.dx;
}

bool handle_redirect(int16_t target, int16_t source)
{
    Registers r;
    r.ax = 0x4600;
    r.bx = (uint16_t)source;
    r.cx = (uint16_t)target;
    dos_call(r);
    return !r.carry;
}

TimeOfDay time_of_day()
{
    Registers r;
    r.ax = 0x2C00;
    dos_call(r);
    return TimeOfDay{(uint8_t)(r.cx >> 8), (uint8_t)r.cx, (uint8_t)(r.dx >> 8), (uint8_t)r.dx};
}

void sleep_seconds(uint16_t count)
{
    uint32_t wait = (uint32_t)count * 100u;
    uint32_t start = hundredths_now();
    for (;;) {
        uint32_t now = hundredths_now();
        // From 8639950 to 50 gives 50 + 8640000 - 8639950 = 100, one second. One correction is
        // enough, as the longest wait, 65535 seconds, is shorter than a day.
        uint32_t passed = now >= start ? now - start : now + hundredths_per_day - start;  // past midnight
        if (passed >= wait)
            return;
    }
}

void poll_keyboard()
{
    Registers r;
    // The answer is dropped; what counts is that DOS checks for Ctrl-C during this call.
    r.ax = 0x0B00;
    dos_call(r);
}

bool key_waiting()
{
    Registers r;
    r.ax = 0x0B00;
    dos_call(r);
    return (uint8_t)r.ax != 0;
}

void read_key_no_echo()
{
    Registers r;
    r.ax = 0x0700;
    dos_call(r);
}

void console_write_char(char c)
{
    Registers r;
    r.ax = 0x0200;
    r.dx = (uint8_t)c;
    dos_call(r);
}

char console_read_key_flushed()
{
    Registers r;
    r.ax = 0x0C08;
    dos_call(r);
    return (char)r.ax;
}

uint16_t console_read_line(char *buffer, uint8_t max)
{
    // 0Ah: byte 0 the room (carriage return included), byte 1 the count typed.
    uint8_t area[2 + 128];
    if (max > 128)
        max = 128;
    if (max == 0)
        max = 1;
    area[0] = max;
    area[1] = 0;
    Registers r;
    r.ax = 0x0A00;
    r.dx = (uintptr_t)area;
    dos_call(r);
    // The count leaves out the carriage return, so max 128 yields at most 127 characters and the
    // zero still fits in buffer.
    uint8_t length = area[1] < max ? area[1] : (uint8_t)(max - 1u);
    memcpy(buffer, area + 2, length);
    buffer[length] = '\0';
    return length;
}

void update_output_mode()
{
    if (standard_output == nullptr)
        return;
    // A device such as the screen gets immediate output, a file buffered output. The answer holds
    // for the present handle 1 only, so redirecting it calls for another update.
    if (handle_device_info(1) & device_bit)
        standard_output->flags |= stream_immediate;
    else
        standard_output->flags &= (uint8_t)~stream_immediate;
}
