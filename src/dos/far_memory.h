// far_memory.h -- memory outside the data segment, reached through small accessors.
//
// On DOS a far block is a run of paragraphs from the DOS allocator, addressed as
// segment:offset and read through FS/GS; on the host it is plain memory. The core
// only ever touches far memory through these accessors, so it stays target-neutral.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "far_memory_impl.h"  // FarPtr and the inline accessors of the backend in use

// Backend interface (inline in far_memory_impl.h):
//   FarPtr   far_null();                            the "no block" value
//   bool     far_is_null(FarPtr p);
//   FarPtr   far_offset(FarPtr p, uint32_t bytes);  p advanced by bytes
//   uint8_t  far_get8(FarPtr p, uint16_t index);
//   void     far_put8(FarPtr p, uint16_t index, uint8_t value);
//   uint16_t far_get16(FarPtr p, uint16_t index);   index counts 16-bit entries
//   uint16_t far_get16_within(FarPtr p, uint16_t index);  the same for a block that
//                                                   lies in one segment from p (tables)
//   uint16_t far_get16_big(FarPtr p, uint16_t index);  the bytes at byte index and the
//                                                   next, the first as the high byte
//   void     far_put16(FarPtr p, uint16_t index, uint16_t value);
//   void     far_fill16_within(FarPtr p, uint16_t index, uint16_t count, uint16_t value);
//                                                   count entries from index on (tables)
//   void     far_copy_in(FarPtr dst, const void *src, uint16_t count);   near -> far
//   void     far_copy_out(void *dst, FarPtr src, uint16_t count);        far -> near
//   void     far_fill(FarPtr dst, uint8_t value, uint16_t count);

// Copies a zero-terminated far text into a near buffer of size bytes (always terminated).
// Returns the length copied.
uint16_t far_string_copy_out(char *dst, FarPtr src, uint16_t size);
