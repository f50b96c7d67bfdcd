// arena.h -- a first-fit allocator over one fixed region (the near heap, and the
// host's stand-in for DOS memory).
#pragma once
#include <stdint.h>

struct Arena {
    uint8_t *base;  // first byte of the region, 8-byte aligned
    uint32_t size;  // bytes in the region, a multiple of 8
};

void arena_init(Arena &arena, void *region, uint32_t size);
// A block of at least bytes, 8-byte aligned, or nullptr.
void *arena_alloc(Arena &arena, uint32_t bytes);
void arena_release(Arena &arena, void *block);
// The largest block arena_alloc could return now.
uint32_t arena_largest_free(const Arena &arena);
