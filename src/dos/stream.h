// stream.h -- buffered streams over DOS handles.
//
// A stream reads or writes through one buffer in far memory. Text streams translate
// LF to CR LF on output and CR LF to LF on input where the target's files need it
// (DOS), and nothing on the host. The read fast path is inline: one compare and one
// far byte fetch while the buffer holds data.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"
#include "dos/platform.h"

enum StreamFlags : uint8_t {
    stream_readable = 0x01,
    stream_writable = 0x02,
    stream_text = 0x04,      // text mode was asked for
    stream_append = 0x08,    // every write goes to the end
    stream_failed = 0x10,    // a read or write error happened
    stream_translate = 0x40, // text mode that really translates line ends
    stream_immediate = 0x80  // output reaches the handle at the end of every write (the console)
};

struct Stream {
    int16_t handle;         // DOS handle, no_handle for a free slot
    uint8_t flags;          // StreamFlags
    uint8_t writing;        // the buffer holds output not yet written
    FarPtr buffer;          // buffer_size bytes, or null before the first use
    uint16_t buffer_size;
    uint16_t position;      // next byte of the buffer to read or write
    uint16_t limit;         // bytes of input held in the buffer
    int32_t buffer_origin;  // file offset of the buffer's first byte
};

// The standard streams, set up by the backend before the program starts.
extern Stream *standard_input;
extern Stream *standard_output;
extern Stream *standard_error;

constexpr uint16_t default_stream_buffer = 1024;

// Parses a C mode string ("r", "wb", "rb+", "r+", "a"...) into StreamFlags; 0 when
// its first character is not r, w or a.
uint8_t stream_mode_flags(const char *mode);
// Wraps an open handle; none (nullptr) when every slot is taken.
Stream *stream_attach(int16_t handle, uint8_t flags);
// Replaces the buffer by one of size bytes; false when far memory is exhausted.
bool stream_set_buffer(Stream *stream, uint16_t size);

int stream_fill_and_get(Stream *stream);  // the slow path of stream_get
// The next byte, or -1 at the end of the file or on an error.
inline int stream_get(Stream *stream)
{
    if (stream->position < stream->limit && (stream->flags & stream_translate) == 0)
        return far_get8(stream->buffer, stream->position++);
    return stream_fill_and_get(stream);
}

// The bytes of input the buffer holds from the current position, refilled first when
// it holds none: 0 at the end of the file or on an error. For binary streams, whose
// bytes a caller may then take in place (stream->buffer from stream->position on).
uint16_t stream_buffered_input(Stream *stream);
// Reads up to count bytes; returns how many arrived.
uint16_t stream_read(Stream *stream, void *dst, uint16_t count);
// Reads a line like fgets: at most size - 1 characters, the LF kept; nullptr when
// nothing could be read.
char *stream_read_line(Stream *stream, char *buffer, uint16_t size);
// Writes count bytes; returns how many were accepted.
uint16_t stream_write(Stream *stream, const void *src, uint16_t count);
bool stream_put(Stream *stream, char c);
bool stream_put_text(Stream *stream, const char *text);
bool stream_flush(Stream *stream);
// Position of the next byte read or written.
int32_t stream_tell(Stream *stream);
bool stream_seek(Stream *stream, int32_t offset, SeekOrigin origin);
// Flushes and closes; false when the final flush failed.
bool stream_close(Stream *stream);
// Flushes every open stream (exit path).
void stream_flush_all();

inline bool stream_has_failed(const Stream *stream) { return (stream->flags & stream_failed) != 0; }

// Closes every open stream but the three standard ones (exit clean-up).
void stream_close_others();
