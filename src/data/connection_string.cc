#include "data/connection_string.h"

#include <regex>
#include <vector>

#include "base/latin1.h"

namespace kex::data {

namespace {

// One "key=value" pair at `pos`; returns the position after its ';'.
struct Pair {
  std::string key;
  std::string value;
};

std::size_t nextPair(std::string_view cs, std::size_t pos, Pair* out) {
  const std::size_t eq = cs.find('=', pos);
  const std::size_t semi = cs.find(';', pos);
  if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
    out->key = std::string(
        trim(cs.substr(pos, semi == std::string_view::npos ? cs.size() - pos : semi - pos)));
    out->value.clear();
    return semi == std::string_view::npos ? cs.size() : semi + 1;
  }
  out->key = std::string(trim(cs.substr(pos, eq - pos)));
  std::size_t i = eq + 1;
  while (i < cs.size() && cs[i] == ' ') ++i;
  out->value.clear();
  if (i < cs.size() && cs[i] == '{') {
    ++i;
    while (i < cs.size()) {
      if (cs[i] == '}') {
        if (i + 1 < cs.size() && cs[i + 1] == '}') {
          out->value += '}';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      out->value += cs[i++];
    }
    const std::size_t end = cs.find(';', i);
    return end == std::string_view::npos ? cs.size() : end + 1;
  }
  const std::size_t end = cs.find(';', i);
  out->value =
      std::string(trimRight(cs.substr(i, end == std::string_view::npos ? cs.size() - i : end - i)));
  return end == std::string_view::npos ? cs.size() : end + 1;
}

std::vector<std::string>& secrets() {
  static std::vector<std::string> list;
  return list;
}

}  // namespace

std::optional<std::string> connectionStringValue(std::string_view cs, std::string_view keyword) {
  std::size_t pos = 0;
  Pair pair;
  while (pos < cs.size()) {
    pos = nextPair(cs, pos, &pair);
    if (equalsNoCase(pair.key, keyword)) return pair.value;
  }
  return std::nullopt;
}

bool isConnectionString(std::string_view data_source) {
  return data_source.find('=') != std::string_view::npos;
}

std::string appendAttribute(std::string cs, std::string_view keyword, std::string_view value) {
  if (!cs.empty() && cs.back() != ';') cs += ';';
  cs += keyword;
  cs += '=';
  const bool brace = value.find_first_of(";{}") != std::string_view::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!brace) {
    cs += value;
  } else {
    cs += '{';
    for (char c : value) {
      cs += c;
      if (c == '}') cs += '}';
    }
    cs += '}';
  }
  cs += ';';
  return cs;
}

void registerSecret(std::string_view secret) {
  if (secret.empty()) return;
  auto& list = secrets();
  for (const auto& s : list)
    if (s == secret) return;
  list.emplace_back(secret);
}

std::string scrubSecrets(std::string_view text) {
  static const std::regex pattern(R"(\b(PWD|PASSWORD)(\s*=\s*)(\{([^}]|\}\})*\}?|[^;\r\n]*))",
                                  std::regex::icase);
  std::string out = std::regex_replace(std::string(text), pattern, "$1$2***");
  for (const auto& secret : secrets()) {
    for (std::size_t at = out.find(secret); at != std::string::npos;
         at = out.find(secret, at + 3)) {
      out.replace(at, secret.size(), "***");
    }
  }
  return out;
}

}  // namespace kex::data
