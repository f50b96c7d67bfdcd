// password_input.h -- where kovpack's passwords come from. A password given on the
// command line shows in every process listing, so "-g -" asks for it instead: on
// the terminal without echo (a new one twice, compared), or as the first line of
// standard input when that is not a terminal (for scripts).
#pragma once
#include <optional>
#include <string>

namespace kov {

enum class PasswordUse {
    existing,  // to read members: asked once
    new_one,   // to garble them: asked twice on a terminal, where a typo would not show
};

// The password of the option value given: given itself, or the one asked for when
// given is "-". Throws std::runtime_error when it could not be read, or when the
// two answers for a new one differ.
std::string resolve_password(const std::string &given, PasswordUse use);

}  // namespace kov
