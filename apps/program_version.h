// The version of the project's programs, from the one place it is written:
// the project() line of the top CMakeLists.txt.
#pragma once

#include <string_view>

namespace kex::app {

// "0.1" and the like.
std::string_view version();

}  // namespace kex::app
