/*
 * Converts texts between UTF-8 and one-byte Latin-1, and offers the case mapping, comparison,
 * trimming and padding that rely on one byte being one character. The conversions, case functions
 * and pads build new strings, while the trims return views into the caller's text, which must
 * outlive them. Whole-text case functions and the comparison go through the two single-byte
 * mappings, so a change there reaches all of them.
 */
#include "base/latin1.h"

namespace kex {

std::string utf8ToLatin1(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Length of the sequence from its lead byte; a stray continuation byte
    // or a lead byte without its continuations is one '?'.
    std::size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    std::size_t have = 1;
    // Stops at the first byte that is no continuation, so a broken sequence does not swallow the
    // next character: E2 41 gives '?' and then 'A'.
    while (have < len && i + have < in.size() &&
           (static_cast<unsigned char>(in[i + have]) & 0xC0) == 0x80) {
      ++have;
    }
    // Lead bytes C2 and C3 cover exactly U+0080 to U+00FF; C0 and C1 would be overlong forms. C3
    // B1 gives (3 << 6) | 0x31 = 0xF1, which is ñ.
    if (have == len && len == 2 && b <= 0xC3 && b >= 0xC2) {
      const auto b2 = static_cast<unsigned char>(in[i + 1]);
      out.push_back(static_cast<char>(((b & 0x1F) << 6) | (b2 & 0x3F)));
    } else {
      out.push_back('?');
    }
    // At least the lead byte is counted, so the loop moves on even over malformed input.
    i += have;
  }
  return out;
}

std::string latin1ToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  for (char ch : in) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

char upperLatin1(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  // à..þ map to À..Þ, except ÷ (0xF7), which is no letter.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
  return c;
}

char lowerLatin1(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
  // 0xD7 is the multiplication sign, the counterpart of the division sign left out above.
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 32);
  return c;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperLatin1(c);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerLatin1(c);
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperLatin1(a[i]) != upperLatin1(b[i])) return false;
  }
  return true;
}

std::string_view trimRight(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::string_view trimLeft(std::string_view s) {
  const auto begin = s.find_first_not_of(' ');
  return begin == std::string_view::npos ? std::string_view() : s.substr(begin);
}

std::string_view trim(std::string_view s) { return trimLeft(trimRight(s)); }

std::string padRight(std::string_view s, std::size_t width) {
  // substr stops at the end of a shorter text, so this line does the cutting and resize does the
  // padding.
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string padLeft(std::string_view s, std::size_t width, char fill) {
  if (s.size() >= width) return std::string(s);
  return std::string(width - s.size(), fill) + std::string(s);
}

}  // namespace kex
