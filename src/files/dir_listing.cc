#include "files/dir_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <span>

#include "base/latin1.h"
#include "platform/clock.h"
#include "platform/file_messages.h"
#include "platform/suite_path.h"
#include "runtime/failure_report.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;

// Iterative wildcard match with one back-tracking point, linear in practice.
bool wildcardMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || upperLatin1(pattern[p]) == upperLatin1(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string clockText(const std::tm& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
  return wildcardMatch(name, pattern);
}

std::optional<DirEntry> dirEntry(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const std::tm local = platform::localTime(st.st_mtime);
  DirEntry entry;
  entry.name = utf8ToLatin1(path.filename().string());
  entry.size = static_cast<double>(st.st_size);
  entry.date = Date::fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  entry.time = clockText(local);
  entry.attributes = S_ISDIR(st.st_mode) ? "D" : "A";
  if ((st.st_mode & S_IWUSR) == 0) entry.attributes += 'R';
  if (!entry.name.empty() && entry.name.front() == '.') entry.attributes += 'H';
  return entry;
}

std::array<Value, kDirColumns> dirRow(const DirEntry& entry) {
  std::array<Value, kDirColumns> row;
  row[kDirName - 1] = Value(entry.name);
  row[kDirSize - 1] = Value(entry.size);
  row[kDirDate - 1] = Value(entry.date);
  row[kDirTime - 1] = Value(entry.time);
  row[kDirAttributes - 1] = Value(entry.attributes);
  return row;
}

Result<std::vector<DirEntry>> listFiles(std::string_view pattern) {
  std::vector<DirEntry> entries;
  std::string text(trim(pattern));
  const std::size_t cut = text.find_last_of("/\\");
  std::string file_pattern = cut == std::string::npos ? text : text.substr(cut + 1);
  std::string folder_name = cut == std::string::npos ? "" : text.substr(0, cut + 1);
  if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') {
    // "c:*.dbf": the drive's folder.
    folder_name = text.substr(0, 2) + "/";
    file_pattern = text.substr(2);
  }
  if (file_pattern.empty()) return entries;
  fs::path folder = ".";
  if (cut == 0) {
    folder = "/";
  } else if (!folder_name.empty()) {
    auto found = kex::diskPath(folder_name);
    if (!found) return found.status();
    folder = std::move(found).value();
  }
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = utf8ToLatin1(it->path().filename().string());
    if (!matchesPattern(name, file_pattern)) continue;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    if (auto entry = dirEntry(it->path())) entries.push_back(std::move(*entry));
  }
  if (ec) return Status(FailureKind::kIo, platform::msg::cannot("listar", folder, ec.value()));
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return upper(a.name) < upper(b.name); });
  return entries;
}

int xadir(std::string_view pattern, GridObject& grid) {
  const Result<std::vector<DirEntry>> listed = listFiles(pattern);
  if (!listed) {
    reportFailure(listed.status());
    return 0;
  }
  const std::vector<DirEntry>& entries = *listed;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::array<Value, kDirColumns> row = dirRow(entries[i]);
    grid.assign(Value(static_cast<double>(i + 1)), std::span(row).first(kDirTime));
  }
  return static_cast<int>(entries.size());
}

}  // namespace kex::util
