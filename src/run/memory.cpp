// memory.cpp -- the heaps' exhaustion as a fatal error.
#include "run/memory.h"

#include "dos/heap.h"
#include "run/program.h"

// Wraps the near and far allocators so that callers receive a block without testing for null,
// since exhaustion ends the run through fatal_error.
void *alloc_near(uint16_t bytes)
{
    void *block = near_alloc(bytes);
    if (block == nullptr)
        fatal_error(Fatal::out_of_memory, "Out of near memory");
    return block;
}

FarPtr alloc_far(uint32_t bytes)
{
    FarPtr block = far_alloc(bytes);
    if (far_is_null(block))
        fatal_error(Fatal::out_of_memory, "Out of memory");
    return block;
}
