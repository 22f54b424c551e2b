#include "cfe/pki/utf8_text.h"

namespace kex::cfe {
namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` and its code point,
// or a length of 0 when the bytes there are not one (RFC 3629, section 4).
struct Decoded {
  std::size_t length = 0;
  char32_t code = 0;
};

Decoded decodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t code = 0;
  // The second byte's range: narrower after E0, ED, F0 and F4, which rules
  // out the overlong forms, the surrogates and what lies past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  if (at + length > text.size() || byte(1) < low || byte(1) > high) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if (!continuation(byte(i))) return {};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  return {length, code};
}

}  // namespace

std::optional<std::string> latin1FromUtf8Text(std::string_view text) {
  std::string latin1;
  latin1.reserve(text.size());
  bool multibyte = false;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decodeAt(text, at);
    if (d.length == 0) return std::nullopt;
    multibyte = multibyte || d.length > 1;
    if (d.code <= 0xFF) latin1 += static_cast<char>(d.code);
    at += d.length;
  }
  if (!multibyte) return std::nullopt;
  return latin1;
}

}  // namespace kex::cfe
