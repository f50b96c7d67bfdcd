// fatal_end.h -- what fatal_error does in the backend tests: it throws the format.
#pragma once
#include <stdexcept>

struct FatalEnd : std::runtime_error {
    using std::runtime_error::runtime_error;
};
