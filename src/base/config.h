// The program's own configuration: data sources, users, passwords,
// endpoints, keys, the drive map and the like.
//
// Read from korvane.conf in the working folder, or from the file named by
// KORVANE_CONF: key=value lines, '#' starts a comment line, keys without
// regard to case, values kept exactly as written (only the blanks around the
// "=" and at the line ends are dropped). An environment variable
// KORVANE_<KEY> (key upper-cased) overrides the file. No key has a built-in
// value. This is not the suite's settings file of loadLocals.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kex {

class Config {
 public:
  // The process-wide configuration, loaded on first use.
  static Config& global();

  // Loads a file (replacing what was loaded); a missing file is an empty
  // configuration. Lines without "=" or with an empty key are skipped and
  // reported in warnings(). A file holding a key whose name contains
  // "PASSWORD" or "SECRET" or "KEY" and readable by group or others adds a
  // warning, as ssh and libpq warn.
  void load(const std::filesystem::path& file);
  // Drops what was loaded (tests).
  void clear();
  // Sets a value in memory only (tests and callers that compute one).
  void set(std::string_view key, std::string value);

  // The value: the environment override first, then the file; none when
  // neither has the key.
  std::optional<std::string> get(std::string_view key) const;
  std::string getOr(std::string_view key, std::string_view fallback) const;

  const std::vector<std::string>& warnings() const { return warnings_; }
  // The file that load() read last (empty before).
  const std::filesystem::path& file() const { return file_; }

  // True for keys that hold secrets (never printed, logged or written back).
  static bool isSecretKey(std::string_view key);

 private:
  std::map<std::string, std::string> values_;  // by upper-cased key
  std::vector<std::string> warnings_;
  std::filesystem::path file_;
  bool loaded_ = false;
  void ensureLoaded() const;
};

}  // namespace kex
