// member_data_writer.cpp -- whole pieces encrypted as they fill; the rest at finish.
#include "member_data_writer.h"

#include <algorithm>

namespace kov {

MemberDataWriter::MemberDataWriter(ArchiveOutput &out, MemberEncryption *encryption)
    : out_(out), encryption_(encryption)
{
    if (encryption_ != nullptr) {
        capacity_ = encryption_->buffer_bytes();
        held_.reserve(capacity_);
    }
}

void MemberDataWriter::write(const uint8_t *data, size_t size)
{
    written_ += size;
    if (encryption_ == nullptr) {
        out_.write(data, size);
        return;
    }
    while (size > 0) {
        size_t take = std::min(size, capacity_ - held_.size());
        held_.insert(held_.end(), data, data + take);
        data += take;
        size -= take;
        if (held_.size() == capacity_)
            flush();
    }
}

void MemberDataWriter::finish()
{
    if (!held_.empty())
        flush();
}

void MemberDataWriter::flush()
{
    encryption_->encrypt(held_.data(), held_.size());
    out_.write(held_.data(), held_.size());
    held_.clear();
}

}  // namespace kov
