// The program's own configuration: data sources, users, passwords,
// endpoints, keys, the drive map and the like.
//
// Read from korvane.conf in the working folder, or from the file named by
// KORVANE_CONF: key=value lines, '#' starts a comment line, keys without
// regard to case. An environment variable KORVANE_<KEY> (key upper-cased)
// overrides the file. A value, in the file and in the environment alike,
// loses its edge blanks; one written in double quotes is kept exactly as
// written between them (DefaultPassword=" abcd" is the five characters
// " abcd"). No key has a built-in value. This is not the suite's settings
// file of loadLocals.
//
// A file named by KORVANE_CONF that does not exist, a file that cannot be
// read and a file larger than kMaxFileSize are refused: kex::Error(kIo),
// at every use, so that the program never goes on without the settings it
// was given.
#pragma once

#include <cstddef>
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

  // The largest settings file read.
  static constexpr std::size_t kMaxFileSize = 1 << 20;

  // Loads a file (replacing what was loaded); a missing file is an empty
  // configuration unless `must_exist`. A file that cannot be read or is
  // over kMaxFileSize is kex::Error(kIo), and what was loaded stays.
  // Lines without "=" or with an empty key are skipped and reported in
  // warnings(). A file holding a key whose name contains "PASSWORD" or
  // "SECRET" or "KEY" and readable by group or others adds a warning, as
  // ssh and libpq warn.
  void load(const std::filesystem::path& file, bool must_exist = false);
  // Loads settings from the text of a file (replacing what was loaded);
  // warnings name the lines after `name`.
  void loadText(std::string_view text, const std::string& name);
  // Drops what was loaded (tests).
  void clear();
  // Sets a value in memory only (tests and callers that compute one).
  void set(std::string_view key, std::string value);

  // The value: the environment override first, then the file; none when
  // neither has the key.
  std::optional<std::string> get(std::string_view key) const;
  std::string getOr(std::string_view key, std::string_view fallback) const;

  // The warnings of the file loaded (loaded first when it was not yet).
  // Every key that has a value (upper case): the file's and the
  // environment's KORVANE_<KEY> ones, sorted.
  std::vector<std::string> keys() const;

  const std::vector<std::string>& warnings() const;
  // The file that load() read last (empty before).
  const std::filesystem::path& file() const { return file_; }

  // True for keys that hold secrets (never printed, logged or written back).
  static bool isSecretKey(std::string_view key);
  // A value as written in the file or the environment: edge blanks
  // dropped, or the text between double quotes kept as it is.
  static std::string valueOf(std::string_view written);

 private:
  std::map<std::string, std::string> values_;  // by upper-cased key
  std::vector<std::string> warnings_;
  std::filesystem::path file_;
  bool loaded_ = false;
  void ensureLoaded() const;
};

}  // namespace kex
