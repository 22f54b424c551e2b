// The system's reasons (errno) in Spanish, as the suite's users read them.
// Texts are Latin-1.
#pragma once

#include <string>

namespace kex {

// The reason a system call failed with `error`; "error del sistema N" for
// one without words of its own.
std::string systemErrorText(int error);

}  // namespace kex
