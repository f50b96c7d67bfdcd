// kovpack.cpp -- the host tool that makes archives and self-extractors and reads
// them back: the command dispatch, --help and --version. Each command lives in a
// file of its own (commands.h).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "printed_text.h"

namespace {

// Maps the first argument to a row of one command table and runs that row's function on the parsed
// remainder. Help and version requests are answered before any operands are parsed. The table also
// supplies the command list and help texts, so dispatch and help cannot drift apart. Failures are
// reported on stderr and end in exit_error, whether a command returns that code itself or throws.
constexpr const char *kovpack_version = KOVPACK_VERSION;  // set by the build, as the package's

struct Command {
    const kov::CommandInfo *info;
    kov::Outcome (*run)(const kov::ParsedCommand &);
};

const Command commands[] = {
    {&kov::create_info, kov::run_create},   {&kov::list_info, kov::run_list},
    {&kov::test_info, kov::run_test},       {&kov::extract_info, kov::run_extract},
    {&kov::join_info, kov::run_join},
};

// The match is exact, with no abbreviations. The pointer leads into the static table, so it stays
// valid for the whole run.
const Command *find_command(const std::string &name)
{
    for (const Command &command : commands)
        if (name == command.info->name)
            return &command;
    return nullptr;
}

void print_overview(std::ostream &out)
{
    out << "usage: kovpack COMMAND [options] ...\n"
           "Makes KOV archives and self-extractors for DOS and Linux, and reads them back.\n\n"
           "commands:\n";
    for (const Command &command : commands) {
        std::string line = std::string("  ") + command.info->name + " " + command.info->operands;
        if (line.size() < 30)
            line.resize(30, ' ');
        std::string summary = command.info->summary;
        out << line << summary.substr(0, summary.find('\n')) << "\n";
    }
    out << "\n"
           "  kovpack COMMAND --help     the options of COMMAND\n"
           "  kovpack --version          the version\n\n"
           "example: kovpack create --sfx dos --command-line '-y C:\\GAME\\' SETUP.EXE GAME\n\n"
           "exit codes: 0 done, 1 done with warnings, 2 error (nothing half-written is left)\n"
           "See kovpack(1).\n";
}

// The one place that turns what a command came to into kovpack's exit code.
constexpr int exit_done = 0;
constexpr int exit_warnings = 1;
constexpr int exit_failed = 2;  // refused or failed; no output left half-written

int exit_code(kov::Outcome outcome)
{
    switch (outcome) {
    case kov::Outcome::done:
        return exit_done;
    case kov::Outcome::warnings:
        return exit_warnings;
    case kov::Outcome::errors:
        break;
    }
    return exit_failed;
}

int run(int argc, char **argv)
{
    if (argc < 2) {
        print_overview(std::cerr);
        return exit_failed;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        const Command *command = argc > 2 ? find_command(argv[2]) : nullptr;
        if (command != nullptr)
            std::cout << kov::command_help(*command->info);
        else
            print_overview(std::cout);
        return exit_done;
    }
    if (name == "--version") {
        std::cout << "kovpack " << kovpack_version << " (stubs: KOVSFXV 2.60, KOVSFX 2.50a)\n";
        return exit_done;
    }
    const Command *command = find_command(name);
    if (command == nullptr)
        throw std::runtime_error("unknown command " + name + " (kovpack --help lists them)");
    kov::ParsedCommand parsed = kov::parse_command(*command->info, argc - 2, argv + 2);
    if (parsed.help_asked) {
        std::cout << kov::command_help(*command->info);
        return exit_done;
    }
    return exit_code(command->run(parsed));
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &failure) {
        std::cout.flush();
        std::fflush(stdout);
        std::cerr << "kovpack: " << kov::printed(failure.what()) << "\n";
        return exit_failed;
    }
}
