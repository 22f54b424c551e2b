/*
 * Keeps settings in a map under upper-cased keys, filled from a bounded file read or from text;
 * environment variables are consulted at each lookup, not copied in. Lookups, listings and set()
 * first pass through ensureLoaded(), which reads the file if nothing was loaded yet. load(),
 * loadText() and clear() replace the state and mark it loaded. A refused file throws before any
 * state changes, so a failed first load is tried again at the next use.
 */
#include "base/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>

#include "base/error.h"
#include "base/latin1.h"
#include "base/system_error_text.h"

namespace kex {

using namespace kex::literals;
namespace {

[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& why) {
  throw Error(ErrorKind::kIo, "No se puede leer la configuraci\xF3n " + file.string() + ": " + why);
}

// The whole file, read with a bound (a device or a runaway file is never
// read whole); none when it does not exist and need not.
std::optional<std::string> readBounded(const std::filesystem::path& file, bool must_exist,
                                       struct stat& st) {
  // st is filled only once the file is open; for a missing optional file it keeps what the caller
  // put there.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && !must_exist) return std::nullopt;
    refuse(file, systemErrorText(err));
  }
  std::string text;
  int err = 0;
  // Asking the descriptor, not the path, ties the mode to the very file being read.
  if (::fstat(fd, &st) != 0) err = errno;
  char buf[65536];
  // Running on at exactly the limit lets a file of 1 MiB pass while one more byte is noticed; the
  // text overshoots by at most one buffer.
  while (err == 0 && text.size() <= Config::kMaxFileSize) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Checked after the close, because refuse() throws and nothing else would release the
  // descriptor.
  if (err != 0) refuse(file, systemErrorText(err));
  if (text.size() > Config::kMaxFileSize) {
    refuse(file, "supera " + std::to_string(Config::kMaxFileSize >> 20) + " MiB");
  }
  return text;
}

// Blanks and tabs off both ends (and the CR of a CR-LF line end).
std::string_view trimBlanks(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

}  // namespace

Config& Config::global() {
  static Config config;
  return config;
}

// A substring match, so it errs towards secrecy: "Monkey" counts as secret too.
bool Config::isSecretKey(std::string_view key) {
  const std::string k = upper(key);
  return k.find("PASSWORD") != std::string::npos || k.find("SECRET") != std::string::npos ||
         k.find("KEY") != std::string::npos;
}

std::string Config::valueOf(std::string_view written) {
  const std::string_view v = trimBlanks(written);
  // The size check keeps a lone quote from serving as both opening and closing one. Inner quotes
  // are not unescaped: "a"b" gives a"b.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    return std::string(v.substr(1, v.size() - 2));
  }
  return std::string(v);
}

void Config::clear() {
  values_.clear();
  warnings_.clear();
  file_.clear();
  // Marked as loaded so that the next use does not read the file again; environment overrides
  // still apply.
  loaded_ = true;
}

void Config::set(std::string_view key, std::string value) {
  // Loading comes first, since a later first load would replace the map and lose this value. An
  // environment override still wins over it in get().
  ensureLoaded();
  values_[upper(trimBlanks(key))] = std::move(value);
}

void Config::load(const std::filesystem::path& file, bool must_exist) {
  struct stat st {};
  const std::optional<std::string> text = readBounded(file, must_exist, st);
  loadText(text ? std::string_view(*text) : std::string_view(), file.string());
  bool holds_secret = false;
  for (const auto& [key, value] : values_) holds_secret = holds_secret || isSecretKey(key);
  // Any permission bit of group or others counts: 0640 & 077 leaves 040 and warns, 0600 leaves 0.
  if (holds_secret && (st.st_mode & 077) != 0) {
    warnings_.push_back(
        file.string() +
        ": guarda una clave secreta y otros usuarios pueden leerlo; chmod 600 lo protege");
  }
  // Set last, because loadText() clears it; a missing optional file is recorded too.
  file_ = file;
}

void Config::loadText(std::string_view text, const std::string& name) {
  // Parsed into locals and moved in at the end, so an exception midway leaves the old settings
  // whole.
  std::map<std::string, std::string> values;
  std::vector<std::string> warnings;
  int number = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++number;
    const std::string_view content = trimBlanks(line);
    if (content.empty() || content.front() == '#') continue;
    const auto eq = content.find('=');
    const std::string_view key =
        eq == std::string_view::npos ? "" : trimBlanks(content.substr(0, eq));
    if (key.empty()) {
      warnings.push_back(name + ":" + std::to_string(number) + ": no tiene la forma clave=valor");
      continue;
    }
    // Split at the first "=", so a=b=c stores b=c under A. When a key repeats, in whatever case,
    // the last line wins.
    values[upper(key)] = valueOf(content.substr(eq + 1));
  }
  values_ = std::move(values);
  warnings_ = std::move(warnings);
  file_.clear();
  loaded_ = true;
}

void Config::ensureLoaded() const {
  if (loaded_) return;
  auto* self = const_cast<Config*>(this);
  const char* named = std::getenv("KORVANE_CONF");
  // An empty variable counts as unset and falls back to the optional file in the working folder.
  if (named && *named) {
    self->load(named, true);
  } else {
    self->load("korvane.conf");
  }
}

const std::vector<std::string>& Config::warnings() const {
  ensureLoaded();
  return warnings_;
}

std::optional<std::string> Config::get(std::string_view key) const {
  ensureLoaded();
  const std::string k = upper(trimBlanks(key));
  // A variable that is set but empty still overrides the file, giving an empty value.
  if (const char* env = std::getenv(("KORVANE_" + k).c_str())) return valueOf(env);
  const auto it = values_.find(k);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Config::keys() const {
  ensureLoaded();
  std::set<std::string> keys;
  for (const auto& [key, value] : values_) keys.insert(key);
  constexpr std::string_view kPrefix = "KORVANE_";
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::size_t eq = entry.find('=');
    if (entry.rfind(kPrefix, 0) != 0 || eq == std::string_view::npos || eq == kPrefix.size())
      continue;
    const std::string key = upper(entry.substr(kPrefix.size(), eq - kPrefix.size()));
    // KORVANE_CONF names the settings file and is not listed as a setting.
    if (key != "CONF") keys.insert(key);
  }
  return {keys.begin(), keys.end()};
}

std::string Config::getOr(std::string_view key, std::string_view fallback) const {
  auto v = get(key);
  return v ? *v : std::string(fallback);
}

}  // namespace kex
