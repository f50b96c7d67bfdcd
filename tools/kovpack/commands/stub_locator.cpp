// stub_locator.cpp -- folders relative to kovpack's own executable, so that a build
// tree and an installed tree both work without configuration.
#include "stub_locator.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kov {

namespace {

// Maps a stub kind's name to a table entry, and the entry to a path on disk by trying its file
// name in three folders derived from the running executable's location. stub_kind returns a
// pointer into this static table, so the caller has nothing to free, and find_stub takes such an
// entry. family_of_stub_file works from a file name alone and does not consult the table.
const StubKind stub_kinds[] = {
    {"dos", "KOVSFXV.EXE", StubFamily::full, true},
    {"dos-compact", "KOVSFX.EXE", StubFamily::compact, true},
    {"linux", "kovsfxv", StubFamily::full, false},
    {"linux-compact", "kovsfx", StubFamily::compact, false},
};

fs::path own_folder()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

}  // namespace

const StubKind *stub_kind(const std::string &name)
{
    for (const StubKind &kind : stub_kinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

std::string stub_kind_names()
{
    std::string names;
    for (const StubKind &kind : stub_kinds)
        names += (names.empty() ? "" : ", ") + std::string(kind.name);
    return names;
}

std::vector<std::string> stub_folders()
{
    fs::path own = own_folder();
    // With kovpack in build/host this gives build/host, build/dos and build/lib/kovpack; find_stub
    // takes the first match, so the order decides between duplicates.
    return {own.string(), (own.parent_path() / "dos").string(), (own.parent_path() / "lib" / "kovpack").string()};
}

std::string find_stub(const StubKind &kind)
{
    std::vector<std::string> folders = stub_folders();
    for (const std::string &folder : folders) {
        fs::path candidate = fs::path(folder) / kind.file;
        std::error_code ignored;
        // With the error_code overload an unreadable folder counts as a miss and the search goes
        // on instead of throwing.
        if (fs::is_regular_file(candidate, ignored))
            return candidate.string();
    }
    std::string error = std::string("no stub ") + kind.file + " for --sfx " + kind.name + " in";
    for (const std::string &folder : folders)
        error += " " + folder + (&folder == &folders.back() ? "" : ",");
    error += " (give one with -s STUB)";
    throw std::runtime_error(error);
}

StubFamily family_of_stub_file(const std::string &path)
{
    std::string name = fs::path(path).filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // The longer prefix must be tested first: "kovsfxv.bin" becomes "KOVSFXV.BIN", which also
    // begins with KOVSFX and would otherwise be classed as compact.
    if (name.rfind("KOVSFXV", 0) == 0)
        return StubFamily::full;
    if (name.rfind("KOVSFX", 0) == 0)
        return StubFamily::compact;
    return StubFamily::unknown;
}

}  // namespace kov
