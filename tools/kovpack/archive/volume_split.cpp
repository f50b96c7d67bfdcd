// volume_split.cpp -- cutting members into parts and parts into volumes.
#include "volume_split.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace kov {

namespace {

// Cuts members into parts and packs them into volumes of limited size, each built as an archive
// with its own main header. split_into_volumes checks the layout, then takes the members in order:
// it encodes the rest of a member whole and, when that does not fit, searches for the longest run
// that does. VolumeWriter gathers the encoded parts in body_ until next_volume turns them into a
// finished volume. The room it reports depends on both body_ and the number of volumes closed so
// far. Helpers read the volume size from text and derive the next volume's name.
class VolumeWriter {
public:
    VolumeWriter(const MainHeaderSpec &main, const VolumeLayout &layout) : main_(main), layout_(layout)
    {
        main_record_ = header_record(basic_header(main_), main_.extended_headers).size();
    }

    // Room for records and data left in the volume being filled.
    size_t room() const
    {
        // Everything the finished file will hold besides the next part is counted here, even the
        // end marker not yet written. A full volume reports 0, since the unsigned subtraction
        // would wrap.
        size_t taken = prefix() + main_record_ + body_.size() + end_marker_size + layout_.reserve;
        return taken >= layout_.volume_size ? 0 : layout_.volume_size - taken;
    }
    bool empty() const { return body_.empty(); }
    size_t main_record() const { return main_record_; }

    void add(const MemberSpec &part)
    {
        Bytes record = header_record(basic_header(part), part.extended_headers);
        body_.insert(body_.end(), record.begin(), record.end());
        body_.insert(body_.end(), part.data.begin(), part.data.end());
    }

    // Closes the volume being filled; more says whether another follows.
    void next_volume(bool more)
    {
        // Tested before building, so the volume numbered max_volumes is still accepted and the one
        // after it throws.
        if (volumes_.size() == max_volumes)
            throw std::runtime_error(too_many_volumes());
        ArchiveBuilder builder(main_);
        if (more)
            builder.main.flags |= flag_volume;
        builder.add_raw(body_);
        volumes_.push_back(builder.finish());
        // From here volumes_ is no longer empty, so prefix() is 0 and the next volume has the
        // stub's bytes free for data.
        body_.clear();
    }

    std::vector<Bytes> take() { return std::move(volumes_); }

private:
    size_t prefix() const { return volumes_.empty() ? layout_.first_prefix : 0; }

    MainHeaderSpec main_;
    VolumeLayout layout_;
    size_t main_record_ = 0;
    Bytes body_;
    std::vector<Bytes> volumes_;
};

}  // namespace

std::string too_many_volumes()
{
    return "the set needs more than " + std::to_string(max_volumes) + " volumes, more than the volume names can number";
}

MemberSpec part_fields(const MemberSpec &fields, size_t offset, bool more)
{
    MemberSpec part = fields;
    // Both flags are cleared first, so that they depend on offset and more alone, whatever fields
    // carried in.
    part.flags = uint8_t(part.flags & ~(flag_volume | flag_extended_position));
    if (more)
        part.flags |= flag_volume;
    // The first part starts at 0 and gets no position; later parts state where their run begins in
    // the file.
    if (offset > 0) {
        part.flags |= flag_extended_position;
        part.extended_file_position = uint32_t(offset);
    }
    return part;
}

size_t record_size(const MemberSpec &part) { return header_record(basic_header(part), part.extended_headers).size(); }

void check_volume_layout(const MainHeaderSpec &main, const std::vector<const MemberSpec *> &fields,
                         const VolumeLayout &layout)
{
    // Every volume must hold at least one header and a byte of data, the first one
    // after the stub.
    size_t largest_header = 0;
    // Offset 1 with more set turns on both part flags, so the header is measured with the position
    // field in it.
    for (const MemberSpec *member : fields)
        largest_header = std::max(largest_header, record_size(part_fields(*member, 1, true)));
    size_t main_record = header_record(basic_header(main), main.extended_headers).size();
    // The final 1 is the byte of data. With a stub of 5000 bytes, a main record of 30, no reserve
    // and a largest header of 50, the sum is 5000 + 30 + 4 + 0 + 50 + 1 = 5085.
    size_t needed = layout.first_prefix + main_record + end_marker_size + layout.reserve + largest_header + 1;
    if (layout.volume_size < needed)
        throw std::runtime_error("a volume size of " + std::to_string(layout.volume_size) +
                                 " bytes cannot hold the stub and one header: at least " + std::to_string(needed) +
                                 " bytes are needed");
}

namespace {

Bytes run_of(const Bytes &content, size_t offset, size_t length)
{
    return Bytes(content.begin() + std::ptrdiff_t(offset), content.begin() + std::ptrdiff_t(offset + length));
}

// The largest run from offset whose part fits room, or nothing; the part in part.
size_t largest_fitting_run(const SplitMember &member, size_t offset, size_t room, const PartEncoder &encode,
                           MemberSpec &part)
{
    // offset must lie before the end of the content, or this subtraction wraps; the caller checks
    // that.
    size_t low = 0, high = member.content.size() - offset - 1;  // the whole rest does not fit
    MemberSpec found;
    while (low < high) {
        // Rounded up so that the search ends: with low 4 and high 5 it tries 5, where rounding
        // down would try 4 again and again.
        size_t middle = low + (high - low + 1) / 2;
        MemberSpec candidate = encode(part_fields(member.fields, offset, true), run_of(member.content, offset, middle));
        if (record_size(candidate) + candidate.data.size() <= room) {
            // found is always the encoding of the run of low bytes, so the part handed back
            // matches the length returned. If nothing fits, low stays 0 and the part is a blank
            // one.
            low = middle;
            found = std::move(candidate);
        } else {
            high = middle - 1;
        }
    }
    part = std::move(found);
    return low;
}

// The diskettes by their usual names: what a freshly formatted one holds for files,
// which is less than the medium's raw size (boot sector, FATs and root folder).
struct Diskette {
    const char *name;
    size_t free_bytes;
};
const Diskette diskettes[] = {
    {"360K", 362496},
    {"720K", 730112},
    {"1200K", 1213952},
    {"1440K", 1457664},
};

}  // namespace

std::optional<size_t> parse_volume_size(const std::string &text)
{
    // The names are tried before the numbers, since 360K must give 362496 and not 360 x 1024 =
    // 368640.
    for (const Diskette &diskette : diskettes)
        if (text.size() == std::strlen(diskette.name) &&
            std::equal(text.begin(), text.end(), diskette.name,
                       [](char a, char b) { return std::toupper((unsigned char)a) == b; }))
            return diskette.free_bytes;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    // Twelve digits at most keep the value within 64 bits even after the M factor.
    if (digits == 0 || digits > 12)
        return std::nullopt;
    size_t value = std::stoull(text.substr(0, digits));
    std::string suffix = text.substr(digits);
    if (suffix == "K" || suffix == "k")
        value *= 1024;
    else if (suffix == "M" || suffix == "m")
        value *= 1024 * 1024;
    else if (!suffix.empty())
        return std::nullopt;
    return value;
}

std::string next_volume_name(const std::string &path)
{
    if (path.size() < 2)
        return path;
    std::string name = path;
    size_t at = name.size() - 2;
    unsigned number = 0;
    // Stops at the first character that is not a digit, so setup.exe ends in no number and becomes
    // setup.e01, and setup.e01 becomes setup.e02.
    for (size_t i = at; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        number = number * 10 + unsigned(name[i] - '0');
    number += 1;
    if (number > 99)
        number = 0;
    name[at] = char('0' + number / 10);
    name[at + 1] = char('0' + number % 10);
    return name;
}

MemberSpec stored_part(const MemberSpec &fields, const Bytes &run)
{
    MemberSpec part = fields;
    part.method = 0;
    part.data = run;
    // Sizes and CRC-32 in fields would describe the whole content, not this run, so none is
    // carried over.
    part.original_size.reset();
    part.compressed_size.reset();
    part.file_crc.reset();
    return part;
}

std::vector<Bytes> split_into_volumes(const MainHeaderSpec &main, const std::vector<SplitMember> &members,
                                      const PartEncoder &encode, const VolumeLayout &layout)
{
    VolumeWriter writer(main, layout);
    std::vector<const MemberSpec *> fields;
    for (const SplitMember &member : members)
        fields.push_back(&member.fields);
    check_volume_layout(main, fields, layout);

    for (const SplitMember &member : members) {
        size_t offset = 0;
        for (;;) {
            // The whole rest is tried first. A member without content passes here too, as an empty
            // run with only its record.
            MemberSpec whole = encode(part_fields(member.fields, offset, false),
                                      run_of(member.content, offset, member.content.size() - offset));
            size_t room = writer.room();
            if (record_size(whole) + whole.data.size() <= room) {
                writer.add(whole);
                break;
            }
            MemberSpec part;
            // With no content there is nothing to cut, so length 0 sends the member to a fresh
            // volume.
            size_t length = offset < member.content.size()
                                ? largest_fitting_run(member, offset, room, encode, part)
                                : 0;
            if (length == 0) {
                // Closing an empty volume could repeat without end, so this throws instead.
                if (writer.empty())
                    throw std::runtime_error("a part of " + member.fields.name + " does not fit an empty volume");
                writer.next_volume(true);
                continue;
            }
            writer.add(part);
            // The search leaves at least one byte over, so offset stays below the content size and
            // another part always follows. That is why the volume is closed at once with more set.
            offset += length;
            writer.next_volume(true);
        }
    }
    // Closes the last volume without asking for the volume flag; with no members at all, the
    // result is still one volume.
    writer.next_volume(false);
    return writer.take();
}

}  // namespace kov
