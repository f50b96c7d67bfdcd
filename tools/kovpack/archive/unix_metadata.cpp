// unix_metadata.cpp -- writing the tagged records of the Linux self-extractors.
#include "unix_metadata.h"

#include <stdexcept>

#include "archive/extended_records.h"

namespace kov {

namespace {

// Builds the extended headers as bytes, each one a signature followed by a single tagged record. A
// record is the tag, a 16-bit payload length with the low byte first, and the payload.
// split_command stands apart from this and turns a command line into the kind of word list that
// run_command_header packs.
void put_record(Bytes &out, uint8_t tag, const Bytes &payload)
{
    out.push_back(tag);
    out.push_back(uint8_t(payload.size()));
    out.push_back(uint8_t(payload.size() >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes signature() { return Bytes{extended_signature[0], extended_signature[1]}; }

}  // namespace

Bytes unix_member_header(uint16_t mode, const std::string *link_target)
{
    Bytes out = signature();
    // A link carries its target alone; the mode is not written then.
    if (link_target != nullptr)
        put_record(out, tag_link_target, Bytes(link_target->begin(), link_target->end()));
    else
        put_record(out, tag_unix_mode, Bytes{uint8_t(mode), uint8_t(mode >> 8)});
    return out;
}

Bytes run_command_header(const std::vector<std::string> &words)
{
    Bytes payload;
    for (const std::string &word : words) {
        payload.insert(payload.end(), word.begin(), word.end());
        // The NUL ends each word rather than separating words, so an empty word survives as a lone
        // zero byte.
        payload.push_back(0);
    }
    Bytes out = signature();
    put_record(out, tag_run_command, payload);
    return out;
}

std::vector<std::string> split_command(const std::string &command)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being non-empty, so that '' or "" on its own still yields an empty
    // word.
    bool in_word = false;
    char quote = 0;
    for (size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (quote != 0) {
            // Inside double quotes a backslash is dropped and the next character taken as it is,
            // even a quote. Inside single quotes it is an ordinary character.
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < command.size())
                word += command[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            in_word = true;
            // Quotes open and close within a word without ending it: a"b c"d gives the one word ab
            // cd. A backslash at the very end of the command stands for itself.
            if (c == '\'' || c == '"')
                quote = c;
            else if (c == '\\' && i + 1 < command.size())
                word += command[++i];
            else
                word += c;
        }
    }
    if (quote != 0)
        throw std::runtime_error("a quote is left open");
    if (in_word)
        words.push_back(word);
    return words;
}

}  // namespace kov
