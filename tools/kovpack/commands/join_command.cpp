// join_command.cpp -- kovpack join: a stub and an archive made before, as one
// self-extractor.
#include "commands.h"

#include "archive_writer.h"
#include "atomic_output.h"
#include "input_file.h"

namespace kov {

const CommandInfo join_info = {
    "join",
    "STUB ARCHIVE OUTPUT",
    "Writes OUTPUT: the stub file STUB followed by the archive ARCHIVE.",
    {},
    3,
    3,
};

Outcome run_join(const ParsedCommand &command)
{
    Bytes joined = read_whole_file(command.operands[0], "the stub");
    Bytes archive = read_whole_file(command.operands[1]);
    joined.insert(joined.end(), archive.begin(), archive.end());
    install_output_cleanup();
    AtomicFile output;
    output.open(command.operands[2]);
    output.write(joined.data(), joined.size());
    output.commit(0755);
    return Outcome::done;
}

}  // namespace kov
