// archive_writer.cpp -- header records and archives, assembled in memory.
#include "archive_writer.h"

#include <algorithm>

#include "decode/crc32.h"

namespace kov {

namespace {


void put8(Bytes &out, uint8_t v) { out.push_back(v); }
void put16(Bytes &out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(Bytes &out, uint32_t v)
{
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}
void put_text(Bytes &out, const std::string &text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

uint16_t default_entry_position(const std::string &name)
{
    size_t at = name.find_last_of("\\/:");
    return at == std::string::npos ? 0 : uint16_t(at + 1);
}

}  // namespace

uint32_t crc32_of(const uint8_t *data, size_t size, uint32_t preset)
{
    // The core's fold: no table to build first, safe from any thread.
    uint32_t value = preset;
    for (size_t left = size; left != 0;) {
        uint32_t part = uint32_t(std::min<size_t>(left, 0x80000000u));
        value = crc32_continue(value, data, part);
        data += part;
        left -= part;
    }
    return value;
}

uint32_t crc32_of(const Bytes &data) { return ~crc32_of(data.data(), data.size()); }

Bytes basic_header(const MemberSpec &m)
{
    bool extended = (m.flags & flag_extended_position) != 0;
    uint8_t fixed = m.first_header_size.value_or(extended ? 34 : 30);
    Bytes out;
    put8(out, fixed);
    put8(out, m.archiver_version);
    put8(out, m.min_version_to_extract);
    put8(out, m.host_os);
    put8(out, m.flags);
    put8(out, m.method);
    put8(out, m.file_type);
    put8(out, m.password_modifier);
    put32(out, m.stamp);
    put32(out, m.compressed_size.value_or(uint32_t(m.data.size())));
    put32(out, m.original_size.value_or(uint32_t(m.data.size())));
    put32(out, m.file_crc ? *m.file_crc : crc32_of(m.data));  // value_or would compute it always
    put16(out, m.entry_name_position.value_or(default_entry_position(m.name)));
    put16(out, m.file_attributes);
    put16(out, m.host_data);
    if (extended || m.extended_file_position)
        put32(out, m.extended_file_position.value_or(0));
    out.resize(fixed, 0);  // bytes up to first_header_size are skipped by readers
    put_text(out, m.name);
    put_text(out, m.comment);
    return out;
}

Bytes basic_header(const MainHeaderSpec &h)
{
    Bytes out;
    put8(out, 30);
    put8(out, h.archiver_version);
    put8(out, h.min_version_to_extract);
    put8(out, h.host_os);
    put8(out, h.flags);
    put8(out, 0);
    put8(out, type_comment_header);
    put8(out, 0);
    put32(out, h.created);
    put32(out, h.modified);
    put32(out, h.archive_size);
    put32(out, h.envelope_position);
    put16(out, 0);
    put16(out, h.envelope_length);
    put16(out, h.host_data);
    put_text(out, h.name);
    put_text(out, h.comment);
    return out;
}

Bytes header_record(const Bytes &basic, const std::vector<Bytes> &extended, std::optional<uint32_t> header_crc)
{
    Bytes out;
    put8(out, header_id_low);
    put8(out, header_id_high);
    put16(out, uint16_t(basic.size()));
    out.insert(out.end(), basic.begin(), basic.end());
    put32(out, header_crc.value_or(crc32_of(basic)));
    for (const Bytes &e : extended) {
        put16(out, uint16_t(e.size()));
        out.insert(out.end(), e.begin(), e.end());
        put32(out, crc32_of(e));
    }
    put16(out, 0);
    return out;
}

ArchiveBuilder::ArchiveBuilder(MainHeaderSpec spec) : main(std::move(spec)) {}

ArchiveBuilder &ArchiveBuilder::add(const MemberSpec &member)
{
    Bytes record = header_record(basic_header(member), member.extended_headers, member.header_crc);
    body_.insert(body_.end(), record.begin(), record.end());
    body_.insert(body_.end(), member.data.begin(), member.data.end());
    return *this;
}

ArchiveBuilder &ArchiveBuilder::add_raw(const Bytes &bytes)
{
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes ArchiveBuilder::finish(const Bytes &after_end) const
{
    Bytes out = header_record(basic_header(main), main.extended_headers);
    out.insert(out.end(), body_.begin(), body_.end());
    put8(out, header_id_low);
    put8(out, header_id_high);
    put16(out, 0);
    out.insert(out.end(), after_end.begin(), after_end.end());
    return out;
}

MemberSpec stored_member(const std::string &name, const Bytes &content, uint32_t stamp)
{
    MemberSpec m;
    m.name = name;
    m.data = content;
    m.stamp = stamp;
    return m;
}

void garble(Bytes &data, const std::string &password, uint8_t modifier)
{
    size_t position = 0;
    for (uint8_t &byte : data) {
        byte ^= uint8_t(modifier + uint8_t(password[position]));
        if (++position == password.size())
            position = 0;
    }
}

Bytes to_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

}  // namespace kov
