#include "data/connection_string.h"

#include <string.h>

#include <vector>

#include "base/latin1.h"
#include "platform/core_dumps.h"

namespace kex::data {

namespace {

// A "key=value" pair of a connection string.
struct Pair {
  std::string key;
  std::string value;
};

// A value in braces opening at `open`: up to its closing brace, "}}"
// standing for one "}" (to the text's end when it is not closed). Returns
// the position after it; `value`, when given, receives the value.
std::size_t scanBraced(std::string_view text, std::size_t open, std::string* value) {
  std::size_t i = open + 1;
  while (i < text.size()) {
    if (text[i] == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        if (value) *value += '}';
        i += 2;
        continue;
      }
      return i + 1;
    }
    if (value) *value += text[i];
    ++i;
  }
  return i;
}

// Reads the pair at `pos`; returns the position after its ';'.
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
    i = scanBraced(cs, i, &out->value);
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

namespace {

// True when a libpq conninfo text ("keyword = value ...") sets `password`,
// any case: the word standing at the start or after a blank, then blanks
// and "=".
bool conninfoSetsPassword(std::string_view conninfo) {
  constexpr std::string_view kKeyword = "password";
  for (std::size_t at = 0; at + kKeyword.size() <= conninfo.size(); ++at) {
    if (at > 0 && conninfo[at - 1] != ' ' && conninfo[at - 1] != '\t') continue;
    if (!equalsNoCase(conninfo.substr(at, kKeyword.size()), kKeyword)) continue;
    const std::size_t eq = conninfo.find_first_not_of(" \t", at + kKeyword.size());
    if (eq != std::string_view::npos && conninfo[eq] == '=') return true;
  }
  return false;
}

}  // namespace

bool carriesPassword(std::string_view cs) {
  if (!isConnectionString(cs)) return false;  // a data source name
  std::size_t pos = 0;
  Pair pair;
  while (pos < cs.size()) {
    pos = nextPair(cs, pos, &pair);
    if (equalsNoCase(pair.key, "PWD") || equalsNoCase(pair.key, "Password")) return true;
    if (equalsNoCase(pair.key, "Pqopt") && conninfoSetsPassword(pair.value)) return true;
  }
  return false;
}

bool isConnectionString(std::string_view data_source) {
  return data_source.find('=') != std::string_view::npos;
}

std::string withoutAttribute(std::string_view cs, std::string_view keyword) {
  std::string out;
  std::size_t pos = 0;
  Pair pair;
  while (pos < cs.size()) {
    const std::size_t start = pos;
    pos = nextPair(cs, pos, &pair);
    if (!equalsNoCase(pair.key, keyword)) {
      out.append(cs.substr(start, pos - start));
      if (out.back() != ';') out += ';';
    }
  }
  return out;
}

bool needsBraces(std::string_view value) {
  // Braces also keep a line break inside the value and blanks or tabs at
  // its ends, which an unbraced value would lose or show past its masking.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return value.find_first_of(";{}\r\n") != std::string_view::npos ||
         (!value.empty() && (blank(value.front()) || blank(value.back())));
}

std::string forPsqlOdbc(std::string_view cs) {
  const auto user = connectionStringValue(cs, "UID");
  if (!user || !needsBraces(*user) || connectionStringValue(cs, "pqopt")) return std::string(cs);
  // A libpq option value: in single quotes, ' and \ escaped.
  std::string quoted = "user='";
  for (char c : *user) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '\'';
  return appendAttribute(withoutAttribute(cs, "UID"), "pqopt", quoted);
}

std::string appendAttribute(std::string cs, std::string_view keyword, std::string_view value) {
  if (!cs.empty() && cs.back() != ';') cs += ';';
  cs += keyword;
  cs += '=';
  const bool brace = needsBraces(value);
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

void wipeSecret(std::string& text) {
  ::explicit_bzero(text.data(), text.size());
  text.clear();
}

void registerSecret(std::string_view secret) {
  if (secret.empty()) return;
  // A process that holds a password keeps it out of core dumps.
  platform::keepSecretsOutOfCoreDumps();
  if (secret.size() < 4) return;
  auto& list = secrets();
  for (const auto& s : list)
    if (s == secret) return;
  list.emplace_back(secret);
}

namespace {

bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the keyword PWD or PASSWORD (any case) standing as a word at
// `at`, or 0.
std::size_t secretKeywordAt(std::string_view text, std::size_t at) {
  if (at > 0 && isWordChar(text[at - 1])) return 0;
  for (std::string_view keyword : {std::string_view("PASSWORD"), std::string_view("PWD")}) {
    if (at + keyword.size() <= text.size() &&
        equalsNoCase(text.substr(at, keyword.size()), keyword) &&
        (at + keyword.size() == text.size() || !isWordChar(text[at + keyword.size()])))
      return keyword.size();
  }
  return 0;
}

}  // namespace

std::string scrubSecrets(std::string_view text) {
  // Every "PWD = value" and "Password = value": a value in braces up to its
  // closing brace ("}}" stands for one), otherwise up to ';' or the line end.
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t keyword = secretKeywordAt(text, i);
    if (keyword == 0) {
      out += text[i++];
      continue;
    }
    std::size_t j = i + keyword;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    if (j == text.size() || text[j] != '=') {
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    ++j;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    out.append(text.substr(i, j - i));
    if (j < text.size() && text[j] == '{') {
      j = scanBraced(text, j, nullptr);
    } else {
      while (j < text.size() && text[j] != ';' && text[j] != '\r' && text[j] != '\n') ++j;
    }
    out += "***";
    i = j;
  }
  for (const auto& secret : secrets()) {
    for (std::size_t at = out.find(secret); at != std::string::npos;
         at = out.find(secret, at + 3)) {
      out.replace(at, secret.size(), "***");
    }
  }
  return out;
}

}  // namespace kex::data
