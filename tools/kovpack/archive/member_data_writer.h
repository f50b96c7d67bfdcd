// member_data_writer.h -- a member's data on its way into the output file: garbled
// when the archive is, in the pieces the encryption takes, so that data written in
// runs of any size comes out as it would from one call over all of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive_output.h"
#include "member_encryption.h"

namespace kov {

class MemberDataWriter {
public:
    // encryption: null for plain data, else begun for this member already.
    MemberDataWriter(ArchiveOutput &out, MemberEncryption *encryption);
    void write(const uint8_t *data, size_t size);
    // Writes what is held; call once, at the end of the member's data.
    void finish();
    uint64_t written() const { return written_; }

private:
    void flush();

    ArchiveOutput &out_;
    MemberEncryption *encryption_;
    std::vector<uint8_t> held_;
    size_t capacity_ = 0;
    uint64_t written_ = 0;
};

}  // namespace kov
