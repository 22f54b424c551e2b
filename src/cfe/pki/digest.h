// The message digest of XML signatures and of a CFE's hash: SHA-1
// (FIPS 180-4), as raw bytes.
#pragma once

#include <string>
#include <string_view>

namespace kex::cfe {

// SHA-1 of the bytes (20 bytes).
std::string sha1(std::string_view bytes);

}  // namespace kex::cfe
