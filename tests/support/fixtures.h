// fixtures.h -- archives and data the tests share, and the stamp archives carry.
#pragma once
#include <string>
#include <vector>

#include "archive_writer.h"

namespace e2e {

// The stamp the archive writer gives archives and members unless told otherwise.
constexpr uint32_t standard_stamp = kov::dos_stamp(1997, 11, 16, 12, 0, 0);

kov::Bytes archive_of(const std::vector<kov::MemberSpec> &members, const kov::MainHeaderSpec &main = {});
// A directory member.
kov::MemberSpec directory_member(const std::string &name);
// SUB\B.TXT ("bb") and A.TXT ("aaa") behind a comment.
kov::Bytes two_member_archive(const std::string &comment = "");
// Two members that decode to fewer bytes than they declare, each with the CRC-32 of
// what it does decode to: SHORT.TXT, ten stored bytes declared as eleven, and
// EMPTY.BIN, a compressed member of no data declared as 2^31 bytes.
std::vector<kov::MemberSpec> short_of_their_size();
// size pseudo-random bytes, the same for the same seed: data no compressor shrinks.
std::string noise(size_t size, unsigned seed);

}  // namespace e2e
