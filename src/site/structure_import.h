// The structure import: a key file (base name + ".CSV", lines "key;product")
// and a structure file (base name + ".TXT", lines of comma-separated fields)
// read into two arrays and joined by key prefix.
//
// Structure line:  "KEY",field2,field3,field4,"rest of the line"
//   fields 1 to 4: a text in double quotes, a number, .T./.F.; the marker
//   "**" leaves that column unset. Field 1 "**" makes the line a note line:
//   everything after its first comma, without its first and last character,
//   is the note of the structure row before it.
//   field 5: everything after the fourth comma without its first and last
//   character.
// A line with fewer than four commas gives the fields it has and no rest; a
// key line without ";" is a key with an empty product.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace kex::site {

struct KeyRow {
  std::string key;
  std::string product;
};

struct StructureRow {
  std::string key;                             // field 1 as text, what the join compares
  std::array<std::optional<Value>, 4> fields;  // none: the marker, column unset
  std::string rest;
  std::optional<std::string> product;  // of the last key row whose key begins this row's key
  std::optional<std::string> note;
};

inline constexpr std::size_t kLineWidth = 1000;
inline constexpr std::size_t kMaxKeyLines = 99;
inline constexpr std::size_t kMaxStructureLines = 999;

// The lines of a text (LF or CR LF); a line longer than `width` continues
// as the next line.
std::vector<std::string> textLines(std::string_view text, std::size_t width = kLineWidth);

// One literal of fields 1 to 4; none for the marker "**".
std::optional<Value> structureField(std::string_view field);

// Key rows up to the first empty line, at most kMaxKeyLines lines.
std::vector<KeyRow> parseKeyLines(const std::vector<std::string>& lines);
// Structure rows up to the first empty line, at most kMaxStructureLines
// lines (note lines count), joined with the key rows.
std::vector<StructureRow> parseStructureLines(const std::vector<std::string>& lines,
                                              const std::vector<KeyRow>& keys);

// The result of the routine: 1, or 0 after its message.
Value xestruct(std::string_view base_name, const Value& key_rows, const Value& structure_rows);

}  // namespace kex::site
