// password_input.cpp -- the password from the command line, the terminal or standard
// input.
#include "password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace kov {

namespace {

// One line of stream, without its end; nullopt at the end of the stream.
std::optional<std::string> read_line(FILE *stream)
{
    std::string line;
    int c;
    while ((c = std::fgetc(stream)) != EOF && c != '\n')
        line.push_back(char(c));
    if (c == EOF && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Asked on the controlling terminal with its echo off, restored whatever happens.
std::optional<std::string> ask_on_terminal(const char *prompt)
{
    FILE *terminal = std::fopen("/dev/tty", "r+");
    if (terminal == nullptr)
        return std::nullopt;
    int descriptor = fileno(terminal);
    termios saved;
    bool echo_off = tcgetattr(descriptor, &saved) == 0;
    if (echo_off) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        echo_off = tcsetattr(descriptor, TCSAFLUSH, &quiet) == 0;
    }
    std::fputs(prompt, terminal);
    std::fflush(terminal);
    std::optional<std::string> line = read_line(terminal);
    if (echo_off)
        tcsetattr(descriptor, TCSAFLUSH, &saved);
    std::fputs("\n", terminal);
    std::fclose(terminal);
    return line;
}

}  // namespace

std::string resolve_password(const std::string &given, PasswordUse use)
{
    if (given != "-")
        return given;
    bool terminal = isatty(STDIN_FILENO);
    std::optional<std::string> password = terminal ? ask_on_terminal("Password: ") : read_line(stdin);
    if (!password)
        throw std::runtime_error("no password could be read");
    if (terminal && use == PasswordUse::new_one) {
        std::optional<std::string> again = ask_on_terminal("Password again: ");
        if (!again)
            throw std::runtime_error("no password could be read");
        if (*again != *password)
            throw std::runtime_error("the two passwords differ: nothing written");
    }
    return *password;
}

}  // namespace kov
