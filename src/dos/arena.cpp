// arena.cpp -- first-fit allocation with coalescing of neighbouring free blocks.
//
// The region is a chain of blocks, each an 8-byte header followed by its payload.
// The header holds the payload size with bit 31 marking a block in use; the chain
// ends exactly at base + size. Free neighbours are merged when a block is released.
#include "dos/arena.h"

namespace {

constexpr uint32_t header_bytes = 8;
constexpr uint32_t used_bit = 0x80000000u;

uint32_t &header_of(uint8_t *block) { return *reinterpret_cast<uint32_t *>(block); }

uint32_t payload_size(uint8_t *block) { return header_of(block) & ~used_bit; }

bool in_use(uint8_t *block) { return (header_of(block) & used_bit) != 0; }

uint8_t *next_block(uint8_t *block) { return block + header_bytes + payload_size(block); }

}  // namespace

void arena_init(Arena &arena, void *region, uint32_t size)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(region);
    uintptr_t aligned = (start + 7u) & ~static_cast<uintptr_t>(7u);
    size -= static_cast<uint32_t>(aligned - start);
    size &= ~7u;
    arena.base = reinterpret_cast<uint8_t *>(aligned);
    arena.size = size;
    header_of(arena.base) = size - header_bytes;
}

void *arena_alloc(Arena &arena, uint32_t bytes)
{
    if (bytes > arena.size)
        return nullptr;
    uint32_t wanted = (bytes + 7u) & ~7u;
    if (wanted == 0)
        wanted = 8;
    uint8_t *end = arena.base + arena.size;
    for (uint8_t *block = arena.base; block < end; block = next_block(block)) {
        if (in_use(block))
            continue;
        // Merge the free blocks that follow before measuring this one.
        uint8_t *after = next_block(block);
        while (after < end && !in_use(after)) {
            header_of(block) = payload_size(block) + header_bytes + payload_size(after);
            after = next_block(block);
        }
        uint32_t available = payload_size(block);
        if (available < wanted)
            continue;
        if (available >= wanted + header_bytes + 8u) {
            header_of(block + header_bytes + wanted) = available - wanted - header_bytes;
            header_of(block) = wanted;
        }
        header_of(block) |= used_bit;
        return block + header_bytes;
    }
    return nullptr;
}

void arena_release(Arena &arena, void *payload)
{
    if (payload == nullptr)
        return;
    uint8_t *block = static_cast<uint8_t *>(payload) - header_bytes;
    header_of(block) &= ~used_bit;
    uint8_t *end = arena.base + arena.size;
    uint8_t *after = next_block(block);
    while (after < end && !in_use(after)) {
        header_of(block) = payload_size(block) + header_bytes + payload_size(after);
        after = next_block(block);
    }
}

uint32_t arena_largest_free(const Arena &arena)
{
    uint32_t largest = 0;
    uint32_t run = 0;  // payload bytes of the current run of free blocks, merged
    bool in_run = false;
    uint8_t *end = arena.base + arena.size;
    for (uint8_t *block = arena.base; block < end; block = next_block(block)) {
        if (in_use(block)) {
            in_run = false;
            continue;
        }
        run = in_run ? run + header_bytes + payload_size(block) : payload_size(block);
        in_run = true;
        if (run > largest)
            largest = run;
    }
    return largest;
}
