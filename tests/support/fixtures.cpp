// fixtures.cpp -- archives and data the tests share.
#include "fixtures.h"

#include <random>

namespace e2e {

kov::Bytes archive_of(const std::vector<kov::MemberSpec> &members, const kov::MainHeaderSpec &main)
{
    kov::ArchiveBuilder builder(main);
    for (const kov::MemberSpec &m : members)
        builder.add(m);
    return builder.finish();
}

kov::MemberSpec directory_member(const std::string &name)
{
    kov::MemberSpec m;
    m.name = name;
    m.file_type = kov::type_directory;
    // 0x10 is the directory bit of a DOS attribute byte.
    m.file_attributes = 0x10;
    return m;
}

kov::Bytes two_member_archive(const std::string &comment)
{
    kov::MainHeaderSpec main;
    main.comment = comment;
    // SUB\B.TXT comes first, and no directory member for SUB precedes it.
    return archive_of({kov::stored_member("SUB\\B.TXT", kov::to_bytes("bb")), kov::stored_member("A.TXT", kov::to_bytes("aaa"))},
                      main);
}

std::vector<kov::MemberSpec> short_of_their_size()
{
    kov::MemberSpec short_stored = kov::stored_member("SHORT.TXT", kov::to_bytes("ten bytes."));
    short_stored.original_size = 11;
    kov::MemberSpec empty = kov::stored_member("EMPTY.BIN", {});
    empty.method = 1;
    // 2^31 is one more than a signed 32-bit integer can hold, so the declared size also tries
    // readers that use one.
    empty.original_size = 0x80000000u;
    return {short_stored, empty};
}

std::string noise(size_t size, unsigned seed)
{
    std::string data(size, '\0');
    // The C++ standard fixes the sequence of mt19937 for a seed, so the bytes agree between
    // standard libraries. Each byte is the low 8 bits of one draw.
    std::mt19937 random(seed);
    for (char &c : data)
        c = char(random());
    return data;
}

}  // namespace e2e
