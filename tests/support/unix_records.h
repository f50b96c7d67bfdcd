// unix_records.h -- extended headers of the Linux self-extractors' records, written
// here on their own so that the tests check the reader against a second writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kov_records {

using Bytes = std::vector<uint8_t>;

inline Bytes record(uint8_t tag, const Bytes &payload)
{
    Bytes out{tag, uint8_t(payload.size()), uint8_t(payload.size() >> 8)};
    for (uint8_t byte : payload)
        out.push_back(byte);
    return out;
}
inline Bytes mode_record(uint16_t mode) { return record(0x01, {uint8_t(mode), uint8_t(mode >> 8)}); }
inline Bytes link_record(const std::string &target) { return record(0x02, Bytes(target.begin(), target.end())); }
inline Bytes run_record(const std::vector<std::string> &words)
{
    Bytes payload;
    for (const std::string &word : words) {
        payload.insert(payload.end(), word.begin(), word.end());
        payload.push_back(0);
    }
    return record(0x03, payload);
}
// One extended header: the signature and the records.
inline Bytes extended_header(const std::vector<Bytes> &records)
{
    Bytes out{'K', 'X'};
    for (const Bytes &r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

}  // namespace kov_records
