#include "cfe/services/soap_reply.h"

#include <cctype>

#include "base/latin1.h"

namespace kex::cfe {
namespace {

using namespace kex::literals;

bool nameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '-' || c == '.' || u >= 0x80;
}

// True when the name at `at` is a tag's name: after "<" or "</", directly
// or after a namespace prefix and ":"; `closing` asks for "</".
bool tagNameAt(std::string_view text, std::size_t at, bool closing) {
  std::size_t i = at;
  if (i > 0 && text[i - 1] == ':') {
    --i;
    while (i > 0 && nameChar(text[i - 1])) --i;
  }
  if (closing) return i >= 2 && text[i - 1] == '/' && text[i - 2] == '<';
  return i >= 1 && text[i - 1] == '<';
}

// True when the name at `at` ends there ("faultstring" but not
// "faultstrings").
bool nameEndsAfter(std::string_view text, std::size_t at, std::size_t length) {
  return at + length >= text.size() || !nameChar(text[at + length]);
}

// The position of the first tag (start or end, as asked) of that local
// name at or after `from`; npos when there is none.
std::size_t findTag(std::string_view text, std::string_view name, std::size_t from, bool closing) {
  for (std::size_t at = text.find(name, from); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    if (tagNameAt(text, at, closing) && nameEndsAfter(text, at, name.size())) return at;
  }
  return std::string_view::npos;
}

// The byte of a character reference ("#233", "#xE9") or a predefined
// entity ("amp"); '?' for a character outside Latin-1, 0 for none.
char referencedByte(std::string_view ref) {
  if (ref == "lt") return '<';
  if (ref == "gt") return '>';
  if (ref == "amp") return '&';
  if (ref == "quot") return '"';
  if (ref == "apos") return '\'';
  if (ref.size() < 2 || ref[0] != '#') return 0;
  const bool hex = ref[1] == 'x';
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return 0;
  unsigned long code = 0;
  for (char c : digits) {
    const auto u = static_cast<unsigned char>(c);
    if (hex ? !std::isxdigit(u) : !std::isdigit(u)) return 0;
    code = code * (hex ? 16 : 10) + (std::isdigit(u) ? u - '0' : (std::tolower(u) - 'a' + 10));
  }
  return code == 0 ? 0 : code <= 0xFF ? static_cast<char>(code) : '?';
}

std::string decodeReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::size_t end = text.find(';', i + 1);
      if (end != std::string_view::npos && end - i <= 10) {
        if (const char c = referencedByte(text.substr(i + 1, end - i - 1))) {
          out += c;
          i = end;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::string oneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const char shown = u < 0x20 || u == 0x7F ? ' ' : c;
    if (shown == ' ' && (out.empty() || out.back() == ' ')) continue;
    if (out.size() == kMaxShownReply) break;
    out += shown;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string soapFaultText(std::string_view reply) {
  constexpr std::string_view kName = "faultstring";
  const std::size_t name = findTag(reply, kName, 0, false);
  if (name == std::string_view::npos) return {};
  const std::size_t tag_end = reply.find('>', name);
  if (tag_end == std::string_view::npos || reply[tag_end - 1] == '/') return {};
  const std::size_t close = findTag(reply, kName, tag_end, true);
  if (close == std::string_view::npos) return {};
  const std::size_t content_end = reply.rfind('<', close);
  return oneLine(decodeReferences(reply.substr(tag_end + 1, content_end - tag_end - 1)));
}

Status replyWithout(std::string_view element, std::string_view reply) {
  if (oneLine(reply).empty()) {
    return {FailureKind::kInvalid, std::string("la respuesta está vacía"_l1)};
  }
  if (const std::string fault = soapFaultText(reply); !fault.empty()) {
    return {FailureKind::kRefused,
            std::string("el servicio respondió con un error SOAP: "_l1) + fault};
  }
  if (findTag(reply, "Envelope", 0, false) == std::string_view::npos) {
    return {FailureKind::kInvalid, "la respuesta no es un sobre SOAP: \"" + oneLine(reply) + "\""};
  }
  return {FailureKind::kInvalid, "la respuesta no trae el elemento " + std::string(element)};
}

}  // namespace kex::cfe
