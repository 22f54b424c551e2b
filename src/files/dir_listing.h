// Directory listings of a name pattern, as xadir and xdir deliver them.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/status.h"
#include "base/value.h"
#include "values/value_grid.h"

namespace kex::util {

// One directory entry: name (Latin-1, without folder), size in bytes, date
// and time ("hh:mm:ss") of last change, attributes ("A" an ordinary file,
// "D" a folder, plus "R" when the owner may not write it and "H" for a name
// that begins with ".").
struct DirEntry {
  std::string name;
  double size = 0;
  Date date;
  std::string time;
  std::string attributes;
};

// The columns of an entry's row in the arrays of xadir and xdir, numbered
// from 1 as the suite's arrays are. xadir fills the first four.
enum DirColumn : std::size_t {
  kDirName = 1,        // the name
  kDirSize = 2,        // the size in bytes
  kDirDate = 3,        // the date of last change
  kDirTime = 4,        // its time, "hh:mm:ss"
  kDirAttributes = 5,  // the attributes
};
constexpr std::size_t kDirColumns = kDirAttributes;

// An entry's row, column k at index k - 1.
std::array<Value, kDirColumns> dirRow(const DirEntry& entry);

// True when the name matches the pattern: "*" any run of characters, "?" any
// one character, everything else itself without regard to case (Latin-1
// letters), as the suite's file names are compared.
bool matchesPattern(std::string_view name, std::string_view pattern);

// The entry of one file; none when it does not exist.
std::optional<DirEntry> dirEntry(const std::filesystem::path& path);

// The files (not folders) that match a pattern whose last part may hold "*"
// and "?" ("c:\datos\*.dbf", "cli??.txt"), sorted by name; the folder part
// names the folder as suite paths do (found without regard to case), the
// working folder when there is none. Fails for a folder that cannot be
// found or listed.
Result<std::vector<DirEntry>> listFiles(std::string_view pattern);

// Lists the pattern into the grid: entry n goes into row n as name, size,
// date and time (through assign, so a grid with fewer columns keeps the first
// ones); returns the number of entries, 0 when none (the grid untouched) or
// when the folder cannot be listed (its reason reported).
int xadir(std::string_view pattern, GridObject& grid);

}  // namespace kex::util
