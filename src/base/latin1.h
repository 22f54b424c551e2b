// Latin-1 (ISO 8859-1) texts.
//
// Inside the program a text is a byte string, one byte a character, as the
// suite's data is. The screen, the terminal and file names speak UTF-8; every
// such boundary converts with the functions here. Literals that hold accents
// are written in UTF-8 in the source and turned into Latin-1 at compile time
// with the _l1 suffix:  using namespace kex::literals;  "¿Cancela"_l1.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kex {

// UTF-8 to Latin-1. A character outside Latin-1, or a malformed sequence,
// becomes '?'.
std::string utf8ToLatin1(std::string_view utf8);
// Latin-1 to UTF-8; every byte maps to one character.
std::string latin1ToUtf8(std::string_view latin1);

// Case mapping of Latin-1 letters, accented ones included (á <-> Á, ñ <-> Ñ);
// ß and ÿ have no single-byte capital and stay as they are.
char upperLatin1(char c);
char lowerLatin1(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
// Whole-text comparison without regard to case.
bool equalsNoCase(std::string_view a, std::string_view b);

// Blank trimming: the blank is byte 32 only, as the suite's ALLTRIM/RTRIM.
std::string_view trimRight(std::string_view s);
std::string_view trimLeft(std::string_view s);
std::string_view trim(std::string_view s);
// Pads with blanks on the right, or cuts, to exactly `width` bytes.
std::string padRight(std::string_view s, std::size_t width);
// Pads with `fill` on the left to `width`; a longer text is left whole.
std::string padLeft(std::string_view s, std::size_t width, char fill = ' ');

namespace detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

template <std::size_t N>
struct Latin1Bytes {
  std::array<char, N> bytes{};
  std::size_t size = 0;
};

template <Utf8Literal S>
consteval auto toLatin1Bytes() {
  constexpr std::size_t n = sizeof(S.bytes);
  Latin1Bytes<n> out;
  for (std::size_t i = 0; i + 1 < n;) {
    const auto b = static_cast<unsigned char>(S.bytes[i]);
    if (b < 0x80) {
      out.bytes[out.size++] = static_cast<char>(b);
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && b <= 0xC3) {  // U+0080..U+00FF
      const auto b2 = static_cast<unsigned char>(S.bytes[i + 1]);
      out.bytes[out.size++] = static_cast<char>(((b & 0x1F) << 6) | (b2 & 0x3F));
      i += 2;
    } else {
      throw "literal holds a character outside Latin-1";  // stops compilation
    }
  }
  return out;
}

template <Utf8Literal S>
inline constexpr auto kLatin1 = toLatin1Bytes<S>();

}  // namespace detail

namespace literals {
// "¿Cancela el programa? (S/N)"_l1 is the Latin-1 text of the literal.
//
// clang 14 (Debian 12) crashes on a local std::string initialised from a
// functional cast of such a literal (`std::string t = std::string("á"_l1);`,
// also with `+ more`): make the string with a function (as the XML objects'
// latin1Text does), or declare the local empty and append the literal.
template <detail::Utf8Literal S>
constexpr std::string_view operator""_l1() {
  return {detail::kLatin1<S>.bytes.data(), detail::kLatin1<S>.size};
}
}  // namespace literals

}  // namespace kex
