// host_linux_options.cpp -- the long options of the Linux self-extractors and the
// command an installer runs after extracting (dos/linux_options.h).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/format.h"
#include "dos/host/host_backend.h"
#include "dos/linux_options.h"
#include "dos/platform.h"
#include "dos/stream.h"
#include "dos/text.h"

namespace {

constexpr int max_arguments = 256;
constexpr uint16_t path_size = host_path_size;
constexpr uint16_t command_line_size = 4096;

char *translated[max_arguments + 1];
char target_argument[path_size];
bool help_asked;
bool target_given;
bool run_allowed = true;
char **command_arguments;  // after "--"
int command_argument_count;
char shown_path[path_size];
char command_line[command_line_size];
char *stored_words;  // the archive's command
uint8_t stored_word_count;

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
// extraction to report.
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
    int count = 0;
    translated[count++] = argv[0];
    const char *folder = nullptr;
    bool only_reads = false;
    for (int i = 1; i < argc && count < max_arguments; ++i) {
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

const char *command_to_run()
{
    if (!run_allowed || stored_word_count == 0)
        return nullptr;
    command_line[0] = '\0';
    const char *word = stored_words;
    for (uint8_t i = 0; i < stored_word_count; ++i, word += strlen(word) + 1) {
        if (i > 0)
            text_append(command_line, " ", command_line_size);
        text_append(command_line, word, command_line_size);
    }
    for (int i = 0; i < command_argument_count; ++i) {
        text_append(command_line, " ", command_line_size);
        text_append(command_line, command_arguments[i], command_line_size);
    }
    return command_line;
}

int run_command(const char *folder)
{
    char *vector[UINT8_MAX + max_arguments + 1];  // the stored words, then the arguments
    int count = 0;
    char *word = stored_words;
    for (uint8_t i = 0; i < stored_word_count; ++i, word += strlen(word) + 1)
        vector[count++] = word;
    for (int i = 0; i < command_argument_count && i < max_arguments; ++i)
        vector[count++] = command_arguments[i];
    vector[count] = nullptr;
    // The program is a path inside the extraction folder, never one found elsewhere.
    if (vector[0][0] == '/')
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
            execv(vector[0], vector);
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
