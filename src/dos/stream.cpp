// stream.cpp -- buffered streams over DOS handles.
#include "dos/stream.h"

#include "dos/heap.h"
#include "dos/text.h"

// Passes bytes between callers and DOS handles through one far buffer per stream, which holds
// either input or output. After a fill, limit counts the input held and the handle stands at
// buffer_origin plus limit; during output, writing is 1, limit is 0 and position counts the bytes
// waiting. fill and write_pending move the buffer's contents, while large raw blocks go around it.
// drop_input moves the handle back to the reader's place before output begins. A handle read or
// write that fails sets stream_failed, which stays set until the slot is attached again.
Stream *standard_input;
Stream *standard_output;
Stream *standard_error;

namespace {

constexpr uint8_t stream_slots = 10;
// Each slot starts with no_handle, which stream_attach takes as free. A slot left to zero
// initialisation would hold handle 0, standard input, and look taken, so a larger stream_slots
// needs an initialiser for each new slot.
Stream slots[stream_slots] = {
    {no_handle, 0, 0, {}, 0, 0, 0, 0}, {no_handle, 0, 0, {}, 0, 0, 0, 0},
    {no_handle, 0, 0, {}, 0, 0, 0, 0}, {no_handle, 0, 0, {}, 0, 0, 0, 0},
    {no_handle, 0, 0, {}, 0, 0, 0, 0}, {no_handle, 0, 0, {}, 0, 0, 0, 0},
    {no_handle, 0, 0, {}, 0, 0, 0, 0}, {no_handle, 0, 0, {}, 0, 0, 0, 0},
    {no_handle, 0, 0, {}, 0, 0, 0, 0}, {no_handle, 0, 0, {}, 0, 0, 0, 0},
};

constexpr char ctrl_z = 0x1A;

bool ensure_buffer(Stream *stream)
{
    if (!far_is_null(stream->buffer))
        return true;
    return stream_set_buffer(stream, default_stream_buffer);
}

// Writes the pending output; the buffer is empty afterwards whatever happened.
bool write_pending(Stream *stream)
{
    bool ok = true;
    if (stream->writing && stream->position > 0) {
        if (stream->flags & stream_append)
            handle_seek(stream->handle, 0, seek_from_end);
        int32_t written = handle_write_far(stream->handle, stream->buffer, stream->position);
        if (written != stream->position) {
            stream->flags |= stream_failed;
            ok = false;
        }
        // After a short write the origin moves only past what arrived; the rest of the buffer is
        // dropped, and stream_failed tells of it.
        if (written > 0)
            stream->buffer_origin += written;
    }
    stream->position = 0;
    stream->limit = 0;
    stream->writing = 0;
    return ok;
}

// Leaves reading: the handle is put where the reader stood.
void drop_input(Stream *stream)
{
    if (!stream->writing && stream->limit > 0) {
        // The handle stands at the end of the held input, ahead of the reader. With origin 1000,
        // limit 512 and position 100 it is at 1512 and goes back to 1100.
        stream->buffer_origin += stream->position;
        handle_seek(stream->handle, stream->buffer_origin, seek_from_start);
    }
    stream->position = 0;
    stream->limit = 0;
}

bool fill(Stream *stream)
{
    if (stream->writing && !write_pending(stream))
        return false;
    if ((stream->flags & stream_readable) == 0 || !ensure_buffer(stream))
        return false;
    // Callers arrive with the held input used up, so the next block begins limit bytes further on.
    // This has to come before limit is cleared.
    stream->buffer_origin += stream->limit;
    stream->position = 0;
    stream->limit = 0;
    int32_t got = handle_read_far(stream->handle, stream->buffer, stream->buffer_size);
    if (got <= 0) {
        if (got < 0)
            stream->flags |= stream_failed;
        return false;
    }
    stream->limit = (uint16_t)got;
    return true;
}

// After a byte is returned position is at least 1, even when fill has just replaced the buffer, so
// a caller can give that byte back by decrementing position.
int next_raw_byte(Stream *stream)
{
    if (stream->position >= stream->limit && !fill(stream))
        return -1;
    return far_get8(stream->buffer, stream->position++);
}

bool put_raw(Stream *stream, uint8_t byte)
{
    if (!stream->writing) {
        drop_input(stream);
        stream->writing = 1;
    }
    if (stream->position >= stream->buffer_size) {
        if (!write_pending(stream))
            return false;
        // write_pending cleared the flag. Without setting it again the byte stored next would not
        // count as output, and the following call would discard it through drop_input.
        stream->writing = 1;
    }
    far_put8(stream->buffer, stream->position++, byte);
    return true;
}

}  // namespace

// For example, "rb+" gives 0x03, while "r" gives 0x05, or 0x45 where text streams translate line
// ends.
uint8_t stream_mode_flags(const char *mode)
{
    uint8_t flags;
    switch (mode[0]) {
    case 'r': flags = stream_readable; break;
    case 'w': flags = stream_writable; break;
    case 'a': flags = stream_writable | stream_append; break;
    default: return 0;
    }
    // '+' counts as the second character, or the third when there is a second;
    // 'b' as the second or third.
    bool plus = mode[1] == '+' || (mode[1] != '\0' && mode[2] == '+');
    bool binary = mode[1] == 'b' || (mode[1] != '\0' && mode[2] == 'b');
    if (plus)
        flags |= stream_readable | stream_writable;
    if (!binary) {
        flags |= stream_text;
        if (text_streams_translate_crlf)
            flags |= stream_translate;
    }
    return flags;
}

// The handle must not be no_handle, or the slot would still count as free.
Stream *stream_attach(int16_t handle, uint8_t flags)
{
    for (Stream &stream : slots) {
        if (stream.handle != no_handle)
            continue;
        stream.handle = handle;
        stream.flags = flags;
        stream.writing = 0;
        stream.buffer = far_null();
        stream.buffer_size = 0;
        stream.position = 0;
        stream.limit = 0;
        stream.buffer_origin = 0;
        if ((flags & stream_append) == 0) {
            // A handle that cannot seek reports -1, and its offsets then count from 0.
            int32_t here = handle_seek(handle, 0, seek_from_current);
            stream.buffer_origin = here > 0 ? here : 0;
        }
        return &stream;
    }
    return nullptr;
}

bool stream_set_buffer(Stream *stream, uint16_t size)
{
    if (stream->writing)
        write_pending(stream);
    else
        drop_input(stream);
    // The new buffer is obtained before the old one is released, so the stream keeps its old
    // buffer when memory runs out.
    FarPtr fresh = far_alloc(size);
    if (far_is_null(fresh))
        return false;
    if (!far_is_null(stream->buffer))
        far_release(stream->buffer);
    stream->buffer = fresh;
    stream->buffer_size = size;
    return true;
}

int stream_fill_and_get(Stream *stream)
{
    for (;;) {
        int byte = next_raw_byte(stream);
        if ((stream->flags & stream_translate) == 0 || byte < 0)
            return byte;
        if (byte == ctrl_z) {
            --stream->position;  // ^Z stays the end of a text file
            return -1;
        }
        if (byte != '\r')
            return byte;
        int after = next_raw_byte(stream);
        if (after == '\n')
            return '\n';
        // At the end of the input after is -1 and fill has set position to 0, so there is no byte
        // to give back; a decrement would wrap position to 65535.
        if (after >= 0)
            --stream->position;  // a lone CR stays as it is
        return '\r';
    }
}

uint16_t stream_buffered_input(Stream *stream)
{
    if (stream->position >= stream->limit && !fill(stream))
        return 0;
    return stream->limit - stream->position;
}

uint16_t stream_read(Stream *stream, void *dst, uint16_t count)
{
    uint8_t *out = static_cast<uint8_t *>(dst);
    uint16_t done = 0;
    if (stream->flags & stream_translate) {
        while (done < count) {
            int byte = stream_fill_and_get(stream);
            if (byte < 0)
                break;
            out[done++] = (uint8_t)byte;
        }
        return done;
    }
    while (done < count) {
        uint16_t held = (uint16_t)(stream->limit - stream->position);
        if (held == 0) {
            if (stream->writing && !write_pending(stream))
                break;
            // A large read with an empty buffer goes straight to the caller's memory.
            if (count - done >= stream->buffer_size || !ensure_buffer(stream)) {
                // The used-up input is counted first, then the bytes read: origin 1000, limit 1024
                // and 4096 bytes read give 2024, then 6120. A stream without a buffer has
                // buffer_size 0 and comes here for any count.
                stream->buffer_origin += stream->limit;
                stream->position = stream->limit = 0;
                int32_t got = handle_read(stream->handle, out + done, (uint16_t)(count - done));
                if (got < 0)
                    stream->flags |= stream_failed;
                // Only an empty read or an error ends the loop here; a short read goes round again
                // for the rest.
                if (got <= 0)
                    break;
                stream->buffer_origin += got;
                done = (uint16_t)(done + got);
                continue;
            }
            if (!fill(stream))
                break;
            held = stream->limit;
        }
        uint16_t take = held < count - done ? held : (uint16_t)(count - done);
        far_copy_out(out + done, far_offset(stream->buffer, stream->position), take);
        stream->position = (uint16_t)(stream->position + take);
        done = (uint16_t)(done + take);
    }
    return done;
}

char *stream_read_line(Stream *stream, char *buffer, uint16_t size)
{
    uint16_t length = 0;
    while (length + 1u < size) {
        int byte = stream_get(stream);
        if (byte < 0)
            break;
        buffer[length++] = (char)byte;
        if (byte == '\n')
            break;
    }
    // The terminator is stored even when nothing was read, so size must be at least 1.
    buffer[length] = '\0';
    return length > 0 ? buffer : nullptr;
}

namespace {

uint16_t write_block(Stream *stream, const void *src, uint16_t count)
{
    const uint8_t *in = static_cast<const uint8_t *>(src);
    if ((stream->flags & stream_writable) == 0) {
        stream->flags |= stream_failed;
        return 0;
    }
    if ((stream->flags & stream_translate) == 0) {
        // Read-ahead has moved the handle past the reader, so the direct write and the buffered
        // one both need it back in place first.
        if (!stream->writing)
            drop_input(stream);
        // A block at least as large as the buffer is written in one call.
        if (count >= stream->buffer_size || !ensure_buffer(stream)) {
            // Output already buffered has to reach the file before this block, or the two would
            // change places.
            if (!write_pending(stream))
                return 0;
            if (stream->flags & stream_append)
                handle_seek(stream->handle, 0, seek_from_end);
            int32_t written = handle_write(stream->handle, in, count);
            if (written != count)
                stream->flags |= stream_failed;
            if (written <= 0)
                return 0;
            stream->buffer_origin += written;
            return (uint16_t)written;
        }
        uint16_t done = 0;
        stream->writing = 1;
        while (done < count) {
            if (stream->position >= stream->buffer_size) {
                if (!write_pending(stream))
                    return done;
                stream->writing = 1;
            }
            // With 1000 bytes waiting in a 1024-byte buffer, a block of 100 fills the 24 left,
            // flushes on the next pass and stores the other 76.
            uint16_t room = (uint16_t)(stream->buffer_size - stream->position);
            uint16_t take = room < count - done ? room : (uint16_t)(count - done);
            far_copy_in(far_offset(stream->buffer, stream->position), in + done, take);
            stream->position = (uint16_t)(stream->position + take);
            done = (uint16_t)(done + take);
        }
        return done;
    }
    if (!ensure_buffer(stream)) {
        stream->flags |= stream_failed;
        return 0;
    }
    // The result counts the caller's bytes without the added CR: an LF between two letters stores
    // four bytes and returns 3.
    for (uint16_t i = 0; i < count; ++i) {
        if (in[i] == '\n' && !put_raw(stream, '\r'))
            return i;
        if (!put_raw(stream, in[i]))
            return i;
    }
    return count;
}

}  // namespace

uint16_t stream_write(Stream *stream, const void *src, uint16_t count)
{
    uint16_t done = write_block(stream, src, count);
    if (stream->flags & stream_immediate)
        write_pending(stream);
    return done;
}

bool stream_put(Stream *stream, char c) { return stream_write(stream, &c, 1) == 1; }

bool stream_put_text(Stream *stream, const char *text)
{
    uint16_t length = (uint16_t)strlen(text);
    return stream_write(stream, text, length) == length;
}

// An earlier error also gives false, even with nothing left to write, because no function here
// clears stream_failed. A caller can thus write many times and check once.
bool stream_flush(Stream *stream)
{
    if (stream->writing)
        return write_pending(stream) && !stream_has_failed(stream);
    return !stream_has_failed(stream);
}

int32_t stream_tell(Stream *stream)
{
    // stream_attach leaves buffer_origin at 0 for an append stream, so the handle is asked for the
    // end, after pending output has been added to the file.
    if (stream->flags & stream_append) {
        if (stream->writing)
            write_pending(stream);
        return handle_seek(stream->handle, 0, seek_from_end);
    }
    // Unsigned: a buffer that starts near 2 GB must not overflow the sum.
    return (int32_t)((uint32_t)stream->buffer_origin + stream->position);
}

bool stream_seek(Stream *stream, int32_t offset, SeekOrigin origin)
{
    if (stream->writing && !write_pending(stream))
        return false;
    int32_t target = offset;
    if (origin == seek_from_current) {
        // An offset from the archive may be near 2 GB: a target past the largest
        // position (or before the start) fails like a seek that DOS refuses.
        int64_t wide = (int64_t)stream->buffer_origin + stream->position + offset;
        if (wide < 0 || wide > INT32_MAX) {
            stream->flags |= stream_failed;
            return false;
        }
        target = (int32_t)wide;
    }
    // A target inside the input already held moves within the buffer, no call.
    if (origin != seek_from_end && stream->limit > 0 && target >= stream->buffer_origin &&
        (uint32_t)(target - stream->buffer_origin) <= stream->limit) {
        // With origin 1000 and limit 512, targets 1000 to 1512 end here. At 1512 the buffer is
        // used up, and the next fill reads from the handle, which already stands there.
        stream->position = (uint16_t)(target - stream->buffer_origin);
        return true;
    }
    int32_t reached = origin == seek_from_end ? handle_seek(stream->handle, offset, seek_from_end)
                                              : handle_seek(stream->handle, target, seek_from_start);
    stream->position = 0;
    stream->limit = 0;
    if (reached < 0) {
        stream->flags |= stream_failed;
        return false;
    }
    stream->buffer_origin = reached;
    return true;
}

bool stream_close(Stream *stream)
{
    if (stream == nullptr || stream->handle == no_handle)
        return true;
    bool ok = stream_flush(stream);
    handle_close(stream->handle);
    if (!far_is_null(stream->buffer))
        far_release(stream->buffer);
    stream->buffer = far_null();
    stream->handle = no_handle;
    // The slot can now be attached to another file, so a standard pointer left in place would lead
    // there. pause_seconds also tests standard_output for null.
    if (stream == standard_input)
        standard_input = nullptr;
    if (stream == standard_output)
        standard_output = nullptr;
    if (stream == standard_error)
        standard_error = nullptr;
    return ok;
}

void stream_flush_all()
{
    for (Stream &stream : slots)
        if (stream.handle != no_handle)
            stream_flush(&stream);
}

void stream_close_others()
{
    // stream_close only marks the slot free, so the walk over the array can go on. A null standard
    // pointer matches no slot.
    for (Stream &stream : slots)
        if (stream.handle != no_handle && &stream != standard_input && &stream != standard_output &&
            &stream != standard_error)
            stream_close(&stream);
}
