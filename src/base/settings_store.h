// The suite's settings store: process-wide named values, loaded from a
// key=value settings file or set one by one.
//
// Keys are made of letters, digits and underscores and are found without
// regard to case. Text values are stored upper-cased (Latin-1 letters,
// accented ones included); other values as they are. This is not the
// program's own configuration (base/config.h), whose values stay as written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/value.h"

namespace kex {

// The longest piece of a line the settings file is read in; the rest of a
// longer line is read as a further line.
inline constexpr std::size_t kSettingsPiece = 254;

// One line (piece) of a settings file: the key before the first "=" and the
// value after it, both without blanks around them. None for a line without
// "=", one that begins with "=", an empty key or a key that is no name.
std::optional<std::pair<std::string, std::string>> parseSettingsLine(std::string_view line);

// True for a key of letters, digits and underscores only.
bool isSettingsKey(std::string_view key);

// Reads the settings file and stores each valid line with setLocals. A file
// that cannot be read, and every line that is no setting, are skipped
// without a message. Returns the number of settings stored.
int loadLocals(const std::filesystem::path& path);
// Reads the settings of a file's content (what loadLocals does once the file
// is read).
int loadLocalsText(std::string_view content);

// Creates or replaces a setting; a text value is stored upper-cased. The key
// is trimmed; false (nothing stored) when it is no name.
bool setLocals(std::string_view key, const Value& value);
// The setting's value, or the empty text when there is none.
Value getLocals(std::string_view key);
// Drops every setting (tests).
void clearLocals();

}  // namespace kex
