// Bytes as text and back: Base64 (RFC 4648, the form XML signatures and the
// authority's envelopes carry) and hexadecimal digits (the form keys and
// digests take in settings and procedure arguments).
#pragma once

#include <string>
#include <string_view>

namespace kex::cfe {

// Base64 in one line, and back ("" for a text that is not Base64; line
// breaks, blanks and tabs in it are skipped).
std::string base64FromBytes(std::string_view bytes);
std::string bytesFromBase64(std::string_view text);
// Hexadecimal digits (upper case), and back: pairs of digits are decoded up
// to the first character that is not a digit pair.
std::string hexFromBytes(std::string_view bytes);
std::string bytesFromHex(std::string_view text);

}  // namespace kex::cfe
