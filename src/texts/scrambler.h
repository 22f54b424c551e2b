// The character scrambler through which the certificate reader passes the
// certificate password it is given.
//
// Codes 32..143 move up by 112 and codes 144..255 move down by 112, so the
// mapping swaps the two halves of the printable Latin-1 range and is its
// own inverse: scrambling a scrambled text gives back the plain text.
// Control codes below 32 stay as they are, which keeps that true for every
// byte.
#pragma once

#include <string>
#include <string_view>

namespace kex {

inline constexpr int kScrambleThreshold = 143;
inline constexpr int kScrambleOffset = 112;

// One character scrambled.
char scrambleChar(char c);

// The text padded with blanks on the right, or cut, to 10 characters, then
// scrambled.
std::string encripta(std::string_view text);
// The text scrambled, its length kept.
std::string xencripta(std::string_view text);

}  // namespace kex
