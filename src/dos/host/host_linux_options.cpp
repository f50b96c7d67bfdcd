// host_linux_options.cpp -- the long options of the Linux self-extractors and the
// command an installer runs after extracting (dos/linux_options.h).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/format.h"
#include "dos/host/host_backend.h"
#include "dos/linux_options.h"
#include "dos/platform.h"
#include "dos/stream.h"
#include "dos/text.h"
#include "run/program.h"

namespace {

// More arguments than this, for the program or for the command after "--", the
// programs refuse: no argument is ever dropped.
constexpr int max_arguments = 256;
constexpr uint16_t path_size = host_path_size;

// The program's name, the arguments, the target folder and the terminating null.
char *translated[max_arguments + 3];
char target_argument[path_size];
bool help_asked;
bool target_given;
bool run_allowed = true;
bool arguments_refused;
char **command_arguments;  // after "--"
int command_argument_count;
char shown_path[path_size];
char *stored_words;  // the archive's command
uint8_t stored_word_count;
// What runs: the stored words, then the arguments after "--", then the null.
char *run_vector[UINT8_MAX + max_arguments + 1];
char *command_line;  // run_vector joined by blanks, as it is shown

const char *const linux_help =
    "\nLinux options:\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "  --target DIR    extract below DIR, making it if needed\n"
    "  --list          list the contents\n"
    "  --check         test the contents\n"
    "  --quiet         no progress indicator\n"
    "  --noexec        extract only: the archive's command is not run\n"
    "  -- ARGS...      arguments for the archive's command\n";

// Makes the folder and those above it; what cannot be made is left for the
// extraction to report. The path is the user's own, so links in it are followed
// (mkdir itself): the backend's make_dir follows none outside the trusted target
// folder, which is not known yet, and would refuse a folder below a linked one.
void make_folders(const char *folder)
{
    char path[path_size];
    text_copy(path, folder, sizeof path);
    for (char *c = path + 1;; ++c) {
        if (*c == '/' || *c == '\0') {
            char kept = *c;
            *c = '\0';
            mkdir(path, 0777);
            *c = kept;
            if (kept == '\0')
                return;
        }
    }
}

// More arguments before "--", or after it, than max_arguments.
bool too_many(int argc, char **argv)
{
    int before = 1;
    while (before < argc && strcmp(argv[before], "--") != 0)
        ++before;
    return before - 1 > max_arguments || argc - before - 1 > max_arguments;
}

void take_target(const char *folder, const LinuxProgram &program)
{
    uint16_t length = text_copy(target_argument, folder, sizeof target_argument - 1);
    while (length > 1 && target_argument[length - 1] == '/')
        target_argument[--length] = '\0';
    target_argument[length] = program.folder_separator;
    target_argument[length + 1] = '\0';
    target_given = true;
}

}  // namespace

void take_linux_options(int &argc, char **&argv, const LinuxProgram &program)
{
    struct Switch {
        const char *option;
        const char *dos_switch;
    };
    const Switch switches[] = {{"--help", program.help_switch},
                               {"--list", program.list_switch},
                               {"--check", program.test_switch},
                               {"--quiet", program.quiet_switch}};
    if (too_many(argc, argv)) {
        arguments_refused = true;
        return;
    }
    int count = 0;
    translated[count++] = argv[0];
    const char *folder = nullptr;
    bool only_reads = false;
    for (int i = 1; i < argc; ++i) {
        char *argument = argv[i];
        if (strcmp(argument, "--") == 0) {
            // The "--" itself stays: for the parser it still ends the switches (and
            // it is an argument, so that the built-in line is not used).
            translated[count++] = argument;
            command_arguments = argv + i + 1;
            command_argument_count = argc - i - 1;
            break;
        }
        if (strcmp(argument, "--version") == 0) {
            print("%s %s\n", program.name, program.version);
            exit_process(0);
        }
        if (strcmp(argument, "--noexec") == 0) {
            run_allowed = false;
            continue;
        }
        if (strcmp(argument, "--target") == 0 && i + 1 < argc) {
            folder = argv[++i];
            continue;
        }
        if (strncmp(argument, "--target=", 9) == 0 && argument[9] != '\0') {
            folder = argument + 9;
            continue;
        }
        const Switch *found = nullptr;
        for (const Switch &s : switches)
            if (strcmp(argument, s.option) == 0)
                found = &s;
        if (found == nullptr) {
            translated[count++] = argument;
            continue;
        }
        help_asked = help_asked || found == &switches[0];
        only_reads = only_reads || found == &switches[1] || found == &switches[2];
        translated[count++] = const_cast<char *>(found->dos_switch);
    }
    if (folder != nullptr) {
        take_target(folder, program);
        if (!only_reads && !help_asked)
            make_folders(folder);
        // The folder goes before every name, where the DOS parser takes it.
        int at = 1;
        while (at < count && (translated[at][0] == '-' || translated[at][0] == '/'))
            ++at;
        for (int j = count; j > at; --j)
            translated[j] = translated[j - 1];
        translated[at] = target_argument;
        ++count;
    }
    translated[count] = nullptr;
    argc = count;
    argv = translated;
}

bool too_many_arguments() { return arguments_refused; }

void print_linux_options()
{
    if (help_asked)
        print_text(linux_help);
}

const char *shown_target(const char *path, const char *folder)
{
    if (!target_given && strchr(folder, '/') == nullptr)
        return path;
    map_separators(path, shown_path);
    return shown_path;
}

void keep_stored_command(char *words, uint8_t word_count)
{
    stored_words = words;
    stored_word_count = word_count;
}

// The line shown is made from the vector that runs, whole: they cannot differ.
const char *command_to_run()
{
    if (!run_allowed || stored_word_count == 0)
        return nullptr;
    int count = 0;
    size_t line_size = 0;
    char *word = stored_words;
    for (uint8_t i = 0; i < stored_word_count; ++i, word += strlen(word) + 1)
        run_vector[count++] = word;
    for (int i = 0; i < command_argument_count; ++i)
        run_vector[count++] = command_arguments[i];
    run_vector[count] = nullptr;
    for (int i = 0; i < count; ++i)
        line_size += strlen(run_vector[i]) + 1;
    free(command_line);
    command_line = static_cast<char *>(malloc(line_size));
    if (command_line == nullptr)  // a command that cannot be shown must not be skipped as if none were stored
        fatal_error(Fatal::out_of_memory, "Out of memory");
    char *end = command_line;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            *end++ = ' ';
        end = stpcpy(end, run_vector[i]);
    }
    return command_line;
}

int run_command(const char *folder)
{
    // The program is a path inside the extraction folder, never one found elsewhere.
    if (run_vector[0] == nullptr || run_vector[0][0] == '/')
        return -1;
    char host_folder[host_path_size];
    map_separators(folder, host_folder);

    stream_flush_all();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (child == 0) {
        if (host_folder[0] == '\0' || chdir(host_folder) == 0)
            execv(run_vector[0], run_vector);
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    // Ctrl-C is the command's while it runs, as a shell leaves it.
    struct sigaction ignore{}, old_interrupt, old_quit;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_interrupt);
    sigaction(SIGQUIT, &ignore, &old_quit);
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &old_interrupt, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (got != 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
