// The desktop locale's monetary separators.
#pragma once

#include <string>

namespace kex::util {

struct Separators {
  std::string decimal;    // Latin-1
  std::string thousands;  // Latin-1
};

// The monetary decimal and thousands separators of the user's locale (the
// environment's LC_MONETARY, LC_ALL or LANG); "," and "." for one that the
// locale does not give (the C locale gives neither).
Separators regionalSettings();

}  // namespace kex::util
