// format.cpp -- the formatter behind print and format_text.
#include "dos/format.h"

#include "dos/shown_text.h"
#include "dos/text.h"

namespace {

// Where formatted characters go: a bounded text buffer, or a stream through a
// small staging area.
struct FormatSink {
    char *out;        // bounded buffer, or nullptr for a stream
    uint16_t size;    // bytes in out
    uint16_t length;  // characters produced so far (also those cut off)
    Stream *stream;
    char staging[64];
    // Bytes waiting in staging, 0 to 64.
    uint8_t staged;
};

void sink_flush(FormatSink &sink)
{
    if (sink.stream != nullptr && sink.staged > 0)
        stream_write(sink.stream, sink.staging, sink.staged);
    sink.staged = 0;
}

void sink_put(FormatSink &sink, char c)
{
    if (sink.stream != nullptr) {
        // Flushing waits until another character needs the room, so up to 64 bytes can remain
        // after the last one; format_to_stream sends those.
        if (sink.staged == sizeof sink.staging)
            sink_flush(sink);
        sink.staging[sink.staged++] = c;
    } else if (sink.length + 1u < sink.size) {
        // One byte stays free for the terminator: with size 8, indexes 0 to 6 are filled. The test
        // adds 1 to length rather than taking 1 from size, so size 0 stores nothing.
        sink.out[sink.length] = c;
    }
    // Counted even when nothing was stored, which lets format_text_list return the uncut length.
    ++sink.length;
}

void sink_repeat(FormatSink &sink, char c, int count)
{
    // A negative count writes nothing, so put_field can pass width - length unchecked; a text
    // longer than its field is written whole.
    for (; count > 0; --count)
        sink_put(sink, c);
}

// Puts text of the given length inside a field of width; a text from the archive
// (shown) through the filter of shown_text.h, where each byte it replaces becomes
// one '?', so that the length stays.
void put_field(FormatSink &sink, const char *text, uint16_t length, int width, bool left, char pad,
               bool shown = false)
{
    if (!left)
        sink_repeat(sink, pad, width - length);
    if (!high_bytes_are_glyphs && shown) {
        show_text([text](uint16_t i) { return (uint8_t)text[i]; }, [&sink](char c) { sink_put(sink, c); }, false);
    } else {
        // One byte is one character: the short loop (the size of KOVSFX counts).
        for (uint16_t i = 0; i < length; ++i)
            sink_put(sink, !shown || byte_shown((uint8_t)text[i], false) ? text[i] : '?');
    }
    // Padding on the right is spaces whatever pad says, as zeros there would change a number's
    // value.
    if (left)
        sink_repeat(sink, ' ', width - length);
}

// Writes value in base into digits (most significant first); returns the count.
uint8_t digits_of(uint32_t value, uint8_t base, bool upper, char *digits)
{
    // Base 10 needs at most 10 digits for 32 bits (4294967295) and base 16 needs 8.
    char reversed[12];
    uint8_t count = 0;
    const char *symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The body runs before the test so that 0 still gives one digit.
    do {
        reversed[count++] = symbols[value % base];
        value /= base;
    } while (value != 0);
    // Division yields the lowest digit first: 305 is gathered as 5, 0, 3 and turned round here. No
    // terminator is written; callers use the count.
    for (uint8_t i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    return count;
}

void put_number(FormatSink &sink, uint32_t magnitude, bool negative, uint8_t base, bool upper, int width,
                bool left, bool zero)
{
    char text[13];
    uint8_t length = 0;
    if (negative && !zero)
        text[length++] = '-';
    length = (uint8_t)(length + digits_of(magnitude, base, upper, text + length));
    // With zero padding the sign must precede the zeros, so it goes out alone and takes one
    // column: -42 in %05d puts '-', then 42 in a field of 4, giving -0042. Without the flag the
    // sign is part of the text, and spaces come before it.
    if (negative && zero) {
        sink_put(sink, '-');
        --width;
    }
    // Left-justifying overrides the zero flag.
    put_field(sink, text, length, width, left, zero && !left ? '0' : ' ');
}

// Walks the format once, reading after each '%' the flags, the width, the l prefix and the
// conversion letter, in that order. Arguments are taken strictly in sequence, so each type must
// match its conversion or the later ones are misread.
void format_core(FormatSink &sink, const char *format, va_list args)
{
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            sink_put(sink, *p);
            continue;
        }
        ++p;
        bool left = false;
        bool zero = false;
        bool shown = false;
        // Flags may come in any order or repeat. A 0 counts as a flag only before the width
        // starts: %05d is zero-padded to 5, while %10d is a plain width of 10.
        for (;; ++p) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zero = true;
            else if (*p == '?')
                shown = true;
            else
                break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        bool wide = false;
        if (*p == 'l') {
            wide = true;
            ++p;
        }
        switch (*p) {
        case 's': {
            const char *text = va_arg(args, const char *);
            if (text == nullptr)
                text = "";
            put_field(sink, text, (uint16_t)strlen(text), width, left, ' ', shown);
            break;
        }
        case 'c': {
            // A char is promoted to int when passed through '...', so it must be fetched as one.
            char c = (char)va_arg(args, int);
            put_field(sink, &c, 1, width, left, ' ');
            break;
        }
        case 'd': {
            int32_t value = wide ? va_arg(args, int32_t) : (int32_t)va_arg(args, int);
            // Negating in unsigned arithmetic keeps the lowest value right: -2147483648 gives
            // 2147483648, which int32_t cannot hold.
            uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
            put_number(sink, magnitude, value < 0, 10, false, width, left, zero);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t value = wide ? va_arg(args, uint32_t) : (uint32_t)va_arg(args, unsigned int);
            uint8_t base = *p == 'u' ? 10 : 16;
            put_number(sink, value, false, base, *p == 'X', width, left, zero);
            break;
        }
        case '%':
            sink_put(sink, '%');
            break;
        case '\0':
            // A format ending inside a conversion stops here, before the loop's ++p would step
            // past the terminator.
            return;
        default:
            // An unknown letter is shown with its '%' but without flags or width, and takes no
            // argument, so later conversions keep theirs.
            sink_put(sink, '%');
            sink_put(sink, *p);
            break;
        }
    }
}

}  // namespace

uint16_t format_text_list(char *out, uint16_t size, const char *format, va_list args)
{
    FormatSink sink{out, size, 0, nullptr, {}, 0};
    format_core(sink, format, args);
    if (size > 0)
        out[sink.length < size ? sink.length : size - 1u] = '\0';
    return sink.length;
}

uint16_t format_text(char *out, uint16_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    uint16_t length = format_text_list(out, size, format, args);
    va_end(args);
    return length;
}

void format_to_stream(Stream *stream, const char *format, va_list args)
{
    if (stream == nullptr)
        return;
    // With a stream set, sink_put never touches the null buffer, so size 0 imposes no limit.
    FormatSink sink{nullptr, 0, 0, stream, {}, 0};
    format_core(sink, format, args);
    sink_flush(sink);
}

void print(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    format_to_stream(standard_output, format, args);
    va_end(args);
}

void print_text(const char *text)
{
    if (standard_output != nullptr)
        stream_put_text(standard_output, text);
}

void print_char(char c)
{
    if (standard_output != nullptr)
        stream_put(standard_output, c);
}

void print_message_line(const char *format, va_list args)
{
    print_char('\n');
    format_to_stream(standard_output, format, args);
    print_char('\n');
}
