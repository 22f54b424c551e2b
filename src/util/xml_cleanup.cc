#include "util/xml_cleanup.h"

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

// A prefix as it stands between "<" (or "</") and ":": a name without
// blanks or markup.
bool isPrefix(std::string_view p) {
  for (const char c : p) {
    if (c == '<' || c == '>' || c == '/' || c == ':' || c == ' ' || c == '\t' || c == '\r' ||
        c == '\n' || c == '"' || c == '\'' || c == '=') {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string xCleanNS(std::string_view xml, std::string_view name) {
  std::string text(xml);
  std::string needle = ":";
  needle.append(name);
  needle += '>';
  std::size_t from = 0, at;
  while ((at = text.find(needle, from)) != std::string::npos) {
    const std::size_t lt = text.rfind('<', at);
    if (lt == std::string::npos) {
      from = at + 1;
      continue;
    }
    const bool closing = lt + 1 < at && text[lt + 1] == '/';
    const std::size_t prefix_start = lt + (closing ? 2 : 1);
    if (!isPrefix(std::string_view(text).substr(prefix_start, at - prefix_start))) {
      from = at + 1;
      continue;
    }
    text.replace(lt, at - lt + 1, closing ? "</" : "<");
    from = lt + (closing ? 2 : 1);
  }
  return text;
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
    // The declaration itself; the replacements above cannot have moved it
    // past its first occurrence.
    const std::size_t decl = text.find(std::string(kDeclaration) + prefix);
    if (decl == std::string::npos) break;  // cannot happen; never loop forever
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
