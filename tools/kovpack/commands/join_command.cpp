// join_command.cpp -- kovpack join: a stub and an archive made before, as one
// self-extractor.
#include "commands.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "archive_writer.h"
#include "atomic_output.h"

namespace kov {

const CommandInfo join_info = {
    "join",
    "STUB ARCHIVE OUTPUT",
    "Writes OUTPUT: the stub file STUB followed by the archive ARCHIVE.",
    {},
    3,
    3,
};

namespace {

bool read_file(const std::string &path, Bytes &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int run_join(const ParsedCommand &command)
{
    const std::string &stub_path = command.operands[0];
    const std::string &archive_path = command.operands[1];
    Bytes stub, archive;
    for (auto [path, bytes] : {std::pair{&stub_path, &stub}, std::pair{&archive_path, &archive}})
        if (!read_file(*path, *bytes)) {
            std::cerr << "kovpack: can't read " << *path << "\n";
            return exit_error;
        }
    stub.insert(stub.end(), archive.begin(), archive.end());
    install_output_cleanup();
    AtomicFile output;
    std::string error;
    if (!output.open(command.operands[2], error) || !output.write(stub.data(), stub.size(), error) ||
        !output.commit(0755, error)) {
        std::cerr << "kovpack: " << error << "\n";
        return exit_error;
    }
    return exit_done;
}

}  // namespace kov
