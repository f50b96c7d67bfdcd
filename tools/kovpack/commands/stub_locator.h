// stub_locator.h -- the stubs of --sfx, found beside kovpack: in the build tree
// (build/host/ for the Linux stubs, build/dos/ for the DOS ones) or installed
// (PREFIX/bin/kovpack with the stubs in PREFIX/lib/kovpack/).
#pragma once
#include <string>
#include <vector>

#include "command_line_check.h"

namespace kov {

struct StubKind {
    const char *name;  // as --sfx takes it
    const char *file;  // the stub's file name
    StubFamily family;
    bool dos;          // a DOS program: its members need short names
};

// The kind --sfx names; nullptr for an unknown one.
const StubKind *stub_kind(const std::string &name);
// "dos, dos-compact, linux, linux-compact".
std::string stub_kind_names();

// The folders searched, in order: kovpack's own, ../dos and ../lib/kovpack beside it.
std::vector<std::string> stub_folders();
// The stub's path; throws std::runtime_error naming the folders searched.
std::string find_stub(const StubKind &kind);

// The family of a stub given by -s, from its file name (KOVSFXV*, KOVSFX*, any case).
StubFamily family_of_stub_file(const std::string &path);

}  // namespace kov
