// password_input.h -- where kovpack's passwords come from. A password given on the
// command line shows in every process listing, so "-g -" asks for it instead: on
// the terminal without echo, or as the first line of standard input when that is
// not a terminal (for scripts).
#pragma once
#include <optional>
#include <string>

namespace kov {

// The password of the option value given: given itself, or the one asked for with
// prompt when given is "-"; throws std::runtime_error when it could not be read.
std::string resolve_password(const std::string &given, const char *prompt);

}  // namespace kov
