#include "base/settings_store.h"

#include <fstream>
#include <iterator>
#include <map>

#include "base/latin1.h"

namespace kex {
namespace {

std::map<std::string, Value>& store() {
  // Built on the first call, so it is ready even for code that runs during static initialization.
  static std::map<std::string, Value> settings;  // by upper-cased key
  return settings;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool isSettingsKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (!isNameChar(c)) return false;
  }
  return true;
}

std::optional<std::pair<std::string, std::string>> parseSettingsLine(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  const std::string_view key = trimBlanks(line.substr(0, eq));
  if (!isSettingsKey(key)) return std::nullopt;
  // Only the first "=" splits the line: "A = b=c" gives the key "A" and the value "b=c". "A=" is a
  // valid setting with an empty value.
  return std::pair{std::string(key), std::string(trimBlanks(line.substr(eq + 1)))};
}

int loadLocalsText(std::string_view content) {
  int stored = 0;
  std::size_t pos = 0;
  // Where the line holding pos ends, found once per line: a long line cut
  // into pieces is not searched again for each piece.
  std::size_t line_end = std::string_view::npos;
  while (pos < content.size()) {
    // A line ends at CR LF, LF or CR; a longer one is cut into pieces.
    if (line_end == std::string_view::npos || line_end < pos) {
      line_end = content.find_first_of("\r\n", pos);
      if (line_end == std::string_view::npos) line_end = content.size();
    }
    std::size_t end = line_end;
    std::size_t next = end;
    if (end - pos > kSettingsPiece) {
      end = next = pos + kSettingsPiece;
    } else if (end < content.size()) {
      next = end +
             (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n' ? 2 : 1);
    }
    if (const auto entry = parseSettingsLine(content.substr(pos, end - pos))) {
      if (setLocals(entry->first, Value(entry->second))) ++stored;
    }
    pos = next;
  }
  return stored;
}

int loadLocals(const std::filesystem::path& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return loadLocalsText(content);
  } catch (...) {
    // The file is read under a handler that ignores every failure.
    return 0;
  }
}

bool setLocals(std::string_view key, const Value& value) {
  const std::string_view name = trimBlanks(key);
  if (!isSettingsKey(name)) return false;
  store()[upper(name)] = value.isText() ? Value(upper(value.text())) : value;
  return true;
}

Value getLocals(std::string_view key) {
  const auto it = store().find(upper(trimBlanks(key)));
  // A missing key gives a text, not the logical false of a default Value.
  return it == store().end() ? Value("") : it->second;
}

void clearLocals() { store().clear(); }

}  // namespace kex
