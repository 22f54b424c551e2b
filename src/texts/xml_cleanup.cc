#include "texts/xml_cleanup.h"

namespace kex {
namespace {

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string out;
  std::size_t start = 0, at;
  while ((at = s.find(from, start)) != std::string::npos) {
    out.append(s, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  if (start == 0) return;
  out.append(s, start, std::string::npos);
  s = std::move(out);
}

// A character that cannot stand in a prefix between "<" (or "</") and ":".
bool endsPrefix(char c) {
  return c == '<' || c == '>' || c == '/' || c == ':' || c == ' ' || c == '\t' || c == '\r' ||
         c == '\n' || c == '"' || c == '\'' || c == '=';
}

}  // namespace

std::string xCleanNS(std::string_view xml, std::string_view name) {
  std::string needle = ":";
  needle.append(name);
  needle += '>';
  // One pass. The text as cleaned so far is `out` followed by the rest of
  // the input from `copied`; each ":name>" is looked for in the rest and its
  // "<" (or "</") found by walking back through both. The walk stops at the
  // first character that no prefix holds, and the ":" of the match before,
  // or the "<" it left, is one: no part of the text is walked twice.
  std::string out;
  out.reserve(xml.size());
  std::size_t copied = 0, from = 0, at;
  const auto charAt = [&](std::size_t i) {
    return i < out.size() ? out[i] : xml[copied + (i - out.size())];
  };
  while ((at = xml.find(needle, from)) != std::string_view::npos) {
    from = at + 1;
    std::size_t p = out.size() + (at - copied);  // the ":" in the text so far
    while (p > 0 && !endsPrefix(charAt(p - 1))) --p;
    if (p == 0) continue;
    const bool closing = charAt(p - 1) == '/' && p >= 2 && charAt(p - 2) == '<';
    if (charAt(p - 1) != '<' && !closing) continue;
    const std::size_t lt = closing ? p - 2 : p - 1;
    if (lt < out.size()) {
      out.resize(lt);
    } else {
      out.append(xml, copied, lt - out.size());
    }
    out += closing ? "</" : "<";
    copied = at + 1;  // the name follows
  }
  out.append(xml, copied, std::string_view::npos);
  return out;
}

std::string xCleanPrefixes(std::string_view xml) {
  static constexpr std::string_view kDeclaration = " xmlns:";
  std::string text(xml);
  std::size_t at;
  while ((at = text.find(kDeclaration)) != std::string::npos) {
    const std::size_t start = at + kDeclaration.size();
    const std::size_t eq = text.find('=', start);
    const std::string prefix =
        text.substr(start, eq == std::string::npos ? std::string::npos : eq - start);
    replaceAll(text, "<" + prefix + ":", "<");
    replaceAll(text, "</" + prefix + ":", "</");
    // The declaration itself. A prefix that holds "<" or ":" can have taken
    // it apart above; then there is none to blank and the next declaration
    // follows. Every round shortens the text, so the loop ends.
    const std::size_t decl = text.find(std::string(kDeclaration) + prefix);
    if (decl == std::string::npos) continue;
    text.replace(decl, kDeclaration.size() + prefix.size(), " ");
  }
  return text;
}

std::string xCleanTags(std::string_view xml) {
  std::string out;
  std::size_t from = 0;
  while (true) {
    const std::size_t gt = xml.find('>', from);
    if (gt == std::string_view::npos) break;
    const std::size_t lt = xml.find('<', gt + 1);
    if (lt == std::string_view::npos) break;
    if (lt > gt + 1) {
      out.append(xml.substr(gt + 1, lt - gt - 1));
      out += ' ';
    }
    from = lt + 1;
  }
  return out;
}

}  // namespace kex
