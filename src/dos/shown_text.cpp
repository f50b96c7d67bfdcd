// shown_text.cpp -- names and comments as the screen may show them.
#include "dos/shown_text.h"

namespace {

bool continues(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool has_control_character(const char *text)
{
    for (; *text != '\0'; ++text)
        if (is_control_character(*text))
            return true;
    return false;
}

uint8_t utf8_shown_length(const uint8_t *bytes)
{
    uint8_t lead = bytes[0];
    // The second byte's range rules out overlong forms, surrogates and values past
    // U+10FFFF; C2 80-9F are the 8-bit controls.
    uint8_t length, low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2)
            low = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes[1] < low || bytes[1] > high)
        return 0;
    for (uint8_t i = 2; i < length; ++i)
        if (!continues(bytes[i]))
            return 0;
    return length;
}

uint16_t copy_shown(char *dst, const char *src, uint16_t size, bool comment)
{
    uint16_t length = 0;
    auto byte_at = [src](uint16_t i) { return (uint8_t)src[i]; };
    // A character cut by the end of dst is not shown at all.
    for (uint16_t i = 0; src[i] != '\0';) {
        uint8_t count = shown_length(byte_at, i, comment);
        uint8_t stored = count == 0 ? 1 : count;
        if (length + stored >= size)
            break;
        if (count == 0)
            dst[length++] = '?';
        else
            memcpy(dst + length, src + i, count);
        length = (uint16_t)(length + count);
        i = (uint16_t)(i + stored);
    }
    if (size > 0)
        dst[length] = '\0';
    return length;
}
