// host_module_call.cpp (host) -- a loaded module run inside an emulated real-mode PC.
//
// The module's code never runs on the host processor: libx86emu interprets it in a
// 1 MB memory of its own, laid out as on DOS (our code segment with the return
// routine, our data segment with the request, the buffers, the module's segment).
// The module's block, the request and the buffers are copied in before the call
// and back after it, so the module reaches nothing but those copies. There are no
// I/O ports (reads give 0xFF), and any interrupt (INT n, or a fault such as an
// instruction the emulator cannot run), a jump outside the memory or an exhausted
// instruction budget ends the call as a module that did not come back.
#include <string.h>
#include <x86emu.h>

#include "dos/platform.h"

namespace {

// The emulated layout: segments, and offsets within them.
constexpr uint16_t code_segment = 0x0800;  // the return routine: one HLT at offset 0
constexpr uint16_t return_offset = 0x0000;
constexpr uint16_t data_segment = 0x1000;  // the request block
constexpr uint16_t request_offset = 0x0010;
constexpr uint16_t first_buffer_segment = 0x2000;  // each buffer at offset 0 of its own 64 KB
constexpr uint8_t max_buffers = 4;
constexpr uint16_t module_segment = 0x6000;  // after the last buffer; the block may pass 64 KB
constexpr uint32_t memory_bytes = 0x110000;  // what real mode can address with A20 on
// Below this the PC keeps its interrupt vectors and BIOS data: the module gets none.
constexpr uint32_t first_usable_byte = 0x500;
constexpr uint8_t halt_instruction = 0xF4;
// Ours needs about 15 000 instructions to key a member and 14 a byte after that: a
// module still running after this many has run away (about 2 s of emulation).
constexpr uint64_t instruction_budget = 1u << 24;

alignas(4096) uint8_t memory[memory_bytes];
x86emu_t *emulator = nullptr;
bool interrupted = false;

uint32_t linear(uint16_t segment, uint16_t offset) { return ((uint32_t)segment << 4) + offset; }

void store_far_address(uint8_t *request, uint16_t slot, uint16_t segment, uint16_t offset)
{
    request[slot] = (uint8_t)offset;
    request[slot + 1] = (uint8_t)(offset >> 8);
    request[slot + 2] = (uint8_t)segment;
    request[slot + 3] = (uint8_t)(segment >> 8);
}

// Every interrupt, soft or fault, ends the call: the module has no services to ask for.
int stop_on_interrupt(x86emu_t *emu, u8, unsigned)
{
    interrupted = true;
    x86emu_stop(emu);
    return 1;
}

bool start_emulator()
{
    if (emulator != nullptr)
        return true;
    emulator = x86emu_new(0, 0);  // no memory, no I/O ports until given
    if (emulator == nullptr)
        return false;
    // Permissions first: the pages then take them. (A range that starts at 0 is
    // ignored by the library; the first bytes are not the module's anyway.)
    x86emu_set_perm(emulator, first_usable_byte, memory_bytes - 1, X86EMU_PERM_RWX | X86EMU_PERM_VALID);
    for (uint32_t page = 0; page < memory_bytes; page += X86EMU_PAGE_SIZE)
        x86emu_set_page(emulator, page, memory + page);
    x86emu_set_intr_handler(emulator, stop_on_interrupt);
    return true;
}

void load_registers(const ModuleCall &call)
{
    x86emu_t *emu = emulator;
    memset(&emu->x86.gen, 0, sizeof emu->x86.gen);
    emu->x86.R_FLG = 0x0202;  // interrupts on, as after the stack switch on DOS
    emu->x86.mode = 0;
    x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, module_segment);
    x86emu_set_seg_register(emu, emu->x86.R_DS_SEL, module_segment);
    x86emu_set_seg_register(emu, emu->x86.R_ES_SEL, module_segment);
    x86emu_set_seg_register(emu, emu->x86.R_SS_SEL, module_segment);
    x86emu_set_seg_register(emu, emu->x86.R_FS_SEL, 0);
    x86emu_set_seg_register(emu, emu->x86.R_GS_SEL, 0);
    emu->x86.R_EIP = call.entry;
    emu->x86.R_ESP = call.stack;
    emu->x86.R_CX = data_segment;
    emu->x86.R_DX = request_offset;
}

// The module came back when it stopped on our HLT, having jumped there itself.
bool came_back()
{
    x86emu_t *emu = emulator;
    return !interrupted && (emu->x86.mode & _MODE_HALTED) != 0 && emu->x86.R_CS == code_segment &&
           emu->x86.R_EIP == return_offset + 1u;
}

}  // namespace

bool run_loaded_module(const ModuleCall &call)
{
    if (call.buffer_count > max_buffers || call.request_bytes > 0x100 || call.return_slot + 4u > call.request_bytes ||
        !start_emulator())
        return false;
    // Whatever an earlier module left in the memory, the return routine is ours.
    memory[linear(code_segment, return_offset)] = halt_instruction;
    uint8_t *request = memory + linear(data_segment, request_offset);
    memcpy(request, call.request, call.request_bytes);
    store_far_address(request, call.return_slot, code_segment, return_offset);
    for (uint8_t i = 0; i < call.buffer_count; ++i) {
        const ModuleBuffer &buffer = call.buffers[i];
        if (buffer.address_slot + 4u > call.request_bytes)
            return false;
        uint16_t segment = (uint16_t)(first_buffer_segment + 0x1000u * i);
        store_far_address(request, buffer.address_slot, segment, 0);
        memcpy(memory + linear(segment, 0), buffer.bytes, buffer.count);
    }
    uint8_t *module = memory + linear(module_segment, 0);
    memcpy(module, call.segment.address, call.extent);

    load_registers(call);
    interrupted = false;
    emulator->max_instr = emulator->x86.R_TSC + instruction_budget;
    x86emu_run(emulator, X86EMU_RUN_MAX_INSTR);
    if (!came_back())
        return false;

    memcpy(call.segment.address, module, call.extent);
    memcpy(call.request, request, call.request_bytes);
    for (uint8_t i = 0; i < call.buffer_count; ++i)
        memcpy(call.buffers[i].bytes, memory + linear((uint16_t)(first_buffer_segment + 0x1000u * i), 0),
               call.buffers[i].count);
    return true;
}
