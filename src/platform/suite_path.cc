#include "platform/suite_path.h"

#include <string>
#include <system_error>

#include "base/config.h"
#include "base/latin1.h"

namespace kex {

std::optional<std::filesystem::path> suitePath(std::string_view latin1_name) {
  std::string name(trim(latin1_name));
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (drive) {
    const std::optional<std::string> folder =
        Config::global().get(std::string("DRIVE_") + upperLatin1(name[0]));
    if (!folder || folder->empty()) return std::nullopt;
    std::string rest = name.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    // The configured folder is a Linux path already (UTF-8, as written).
    return std::filesystem::path(*folder) / latin1ToUtf8(rest);
  }
  if (name.empty()) return std::nullopt;
  return std::filesystem::path(latin1ToUtf8(name));
}

std::optional<std::filesystem::path> existingSuiteFile(std::string_view latin1_name) {
  auto path = suitePath(latin1_name);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
  return path;
}

}  // namespace kex
