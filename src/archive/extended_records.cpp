// extended_records.cpp -- parsing the tagged records of an extended header, every
// length checked against the bytes that are there.
#include "archive/extended_records.h"

#include "dos/text.h"

// Parses the tagged records of an extended header and judges link targets as text.
// parse_extended_header walks the records and hands each known payload to the function for its
// tag, which checks it before storing anything. link_stays_inside is not called by the parser, so
// a link target taken here has not yet been checked for where it leads.
ExtendedRecords current_records;

namespace {

uint16_t little16(const uint8_t *bytes) { return (uint16_t)(bytes[0] | (bytes[1] << 8)); }

bool take_mode(const uint8_t *payload, uint16_t length, ExtendedRecords &records)
{
    if (length != 2)
        return false;
    uint16_t mode = little16(payload);
    // A bit outside 07777 refuses the record instead of being masked off, so file type bits cannot
    // slip in.
    if (mode & ~unix_mode_bits)
        return false;
    records.has_mode = true;
    records.mode = mode;
    return true;
}

bool take_link(const uint8_t *payload, uint16_t length, ExtendedRecords &records)
{
    // The upper bound leaves room for the terminator added below.
    if (length == 0 || length >= link_target_size)
        return false;
    for (uint16_t i = 0; i < length; ++i)
        if (payload[i] == 0)
            return false;
    memcpy(records.link_target, payload, length);
    records.link_target[length] = '\0';
    records.is_link = true;
    return true;
}

// Words each end in a zero; none is empty.
bool take_run_command(const uint8_t *payload, uint16_t length, ExtendedRecords &records)
{
    // The last byte must be a zero, so that the final word is terminated inside the payload.
    if (length == 0 || length > run_command_size || payload[length - 1] != 0)
        return false;
    uint8_t words = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (payload[i] != 0)
            continue;
        // A zero at the start or right after another zero would end an empty word: "ls", 0, "-l",
        // 0 counts two words, while "ls", 0, 0 fails at its second zero.
        if (i == 0 || payload[i - 1] == 0 || ++words > max_run_words)
            return false;
    }
    memcpy(records.run_words, payload, length);
    records.run_word_count = words;
    return true;
}

}  // namespace

void clear_extended_records(ExtendedRecords &records)
{
    records.has_mode = false;
    records.mode = 0;
    records.is_link = false;
    records.link_target[0] = '\0';
    records.run_word_count = 0;
    records.run_words[0] = '\0';
}

ExtendedParse parse_extended_header(const uint8_t *data, uint16_t size, ExtendedRecords &records)
{
    if (size < 2 || data[0] != extended_signature[0] || data[1] != extended_signature[1])
        return ExtendedParse::foreign;
    // Into a copy first: a header that breaks its bounds gives nothing at all.
    static ExtendedRecords taken;
    taken = records;
    for (uint16_t at = 2; at < size;) {
        // A tag and its length take 3 bytes, so one or two bytes left over make the header
        // malformed.
        if (size - at < 3)
            return ExtendedParse::malformed;
        uint8_t tag = data[at];
        uint16_t length = little16(data + at + 1);
        at = (uint16_t)(at + 3);
        if (length > size - at)
            return ExtendedParse::malformed;
        const uint8_t *payload = data + at;
        bool fits = true;
        if (tag == tag_unix_mode)
            fits = take_mode(payload, length, taken);
        else if (tag == tag_link_target)
            fits = take_link(payload, length, taken);
        else if (tag == tag_run_command)
            fits = take_run_command(payload, length, taken);
        if (!fits)
            return ExtendedParse::malformed;
        at = (uint16_t)(at + length);
    }
    records = taken;
    return ExtendedParse::taken;
}

bool link_stays_inside(const char *relative_path, const char *target)
{
    uint16_t depth = 0;
    for (const char *c = relative_path; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/')
            ++depth;
    if (target[0] == '\0' || target[0] == '/')
        return false;
    bool descending = false;
    for (const char *c = target;;) {
        const char *end = c;
        while (*end != '\0' && *end != '/') {
            if ((uint8_t)*end < 0x20 || *end == 0x7F || *end == '\\')
                return false;
            ++end;
        }
        uint16_t length = (uint16_t)(end - c);
        // A doubled or trailing '/' gives length 0, so "b/" is refused too.
        if (length == 0 || (length == 1 && c[0] == '.'))
            return false;
        if (length == 2 && c[0] == '.' && c[1] == '.') {
            // For a link at a/link depth starts at 1: "../b" passes, "../../b" fails at its second
            // "..". A ".." after a name is refused even if the text would stay inside, since that
            // name may itself be a link.
            if (descending || depth == 0)
                return false;
            --depth;
        } else {
            descending = true;
        }
        if (*end == '\0')
            return true;
        c = end + 1;
    }
}
