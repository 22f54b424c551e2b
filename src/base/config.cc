#include "base/config.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "base/latin1.h"

namespace kex {

Config& Config::global() {
  static Config config;
  return config;
}

bool Config::isSecretKey(std::string_view key) {
  const std::string k = upper(key);
  return k.find("PASSWORD") != std::string::npos || k.find("SECRET") != std::string::npos ||
         k.find("KEY") != std::string::npos;
}

void Config::clear() {
  values_.clear();
  warnings_.clear();
  file_.clear();
  loaded_ = true;
}

void Config::set(std::string_view key, std::string value) {
  ensureLoaded();
  values_[upper(trim(key))] = std::move(value);
}

void Config::load(const std::filesystem::path& file) {
  clear();
  file_ = file;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  bool holds_secret = false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    const auto eq = text.find('=');
    const std::string_view key = eq == std::string_view::npos ? "" : trim(text.substr(0, eq));
    if (key.empty()) {
      warnings_.push_back(file.string() + ":" + std::to_string(number) + ": not a key=value line");
      continue;
    }
    holds_secret = holds_secret || isSecretKey(key);
    values_[upper(key)] = std::string(trim(text.substr(eq + 1)));
  }
  struct stat st {};
  if (holds_secret && ::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
    warnings_.push_back(file.string() +
                        ": holds a password or key and is readable by others; chmod 600 it");
  }
}

void Config::ensureLoaded() const {
  if (loaded_) return;
  auto* self = const_cast<Config*>(this);
  const char* named = std::getenv("KORVANE_CONF");
  self->load(named && *named ? std::filesystem::path(named)
                             : std::filesystem::path("korvane.conf"));
}

std::optional<std::string> Config::get(std::string_view key) const {
  ensureLoaded();
  const std::string k = upper(trim(key));
  if (const char* env = std::getenv(("KORVANE_" + k).c_str())) return std::string(env);
  const auto it = values_.find(k);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Config::getOr(std::string_view key, std::string_view fallback) const {
  auto v = get(key);
  return v ? *v : std::string(fallback);
}

}  // namespace kex
