// fixtures.cpp -- archives the scenarios share.
#include "fixtures.h"

namespace e2e {

// Builds small archives in memory: members go to one builder in the order given, and finish()
// yields the bytes. The other functions prepare member specs for it, so the order of a list is the
// order in the archive.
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
    m.file_attributes = 0x10;
    return m;
}

kov::Bytes two_member_archive(const std::string &comment)
{
    kov::MainHeaderSpec main;
    main.comment = comment;
    return archive_of({kov::stored_member("SUB\\B.TXT", kov::to_bytes("bb")), kov::stored_member("A.TXT", kov::to_bytes("aaa"))},
                      main);
}

}  // namespace e2e
