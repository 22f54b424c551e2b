/*
 * Reads a key file and a structure file, joins them in memory and copies the outcome into two
 * arrays of the caller. xestruct drives it: it finds both files, has each cut into lines, parses
 * the keys first because parsing the structure needs them for the join, and writes the arrays
 * last. A missing, unreadable or empty file ends the run with a message and 0 before an array is
 * touched. Only blanks and tabs count as space when a field is trimmed or a line is tested for
 * being empty.
 */
#include "site/structure_import.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/suite_path.h"
#include "platform/whole_file.h"
#include "runtime/ui.h"
#include "values/array.h"

namespace kex::site {
namespace {

// The quotes belong to the marker, since fields are compared before their quotes come off; a bare
// ** is ordinary text.
constexpr std::string_view kMarker = "\"**\"";

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool blank(std::string_view line) { return trimmed(line).empty(); }

// The text without its first and last character (the enclosing quotes).
std::string unwrapped(std::string_view s) {
  return s.size() < 2 ? std::string() : std::string(s.substr(1, s.size() - 2));
}

// Both ends must carry the same kind of quote, and a lone quote character is not a quoted text.
bool quoted(std::string_view s) {
  return s.size() >= 2 &&
         ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\''));
}

// The line cut at its first `count` commas: the pieces before them, and what
// follows the last comma found (none when the line has fewer commas).
struct SplitLine {
  std::vector<std::string_view> fields;
  std::optional<std::string_view> rest;
};

// With count 4, A,B,C,D,E,F gives the fields A to D and the rest "E,F", while A,B gives two fields
// and no rest. For a count above 0 there is at least one field, which parseStructureLines relies
// on when it reads fields[0]. The pieces are views into the line and must not outlive it.
SplitLine splitFields(std::string_view line, std::size_t count) {
  SplitLine out;
  std::size_t start = 0;
  while (out.fields.size() < count) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      out.fields.push_back(line.substr(start));  // the last field, no rest
      return out;
    }
    out.fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  out.rest = line.substr(start);
  return out;
}

void passingMessage(std::string_view text) {
  auto& ui = ui::current();
  ui.openMessageWindow(text);
  ui.closeMessageWindow();
}

void messageBox(std::string_view text) {
  ui::current().message({std::string(text), "KEX", ui::Icon::kNone, ui::Buttons::kOk});
}

// The lines of a description file, or none after the failure's message.
std::optional<std::vector<std::string>> descriptionLines(const std::filesystem::path& path) {
  const platform::FileRead r = platform::readWholeFile(path);
  if (!r.ok()) {
    passingMessage(
        "No se encontr\xF3"
        " archivo de formato");
    return std::nullopt;
  }
  if (r.bytes->empty()) {
    passingMessage(
        "El archivo\xA0"
        "est\xE1 vac\xEDo");  // a non-breaking space between the words
    return std::nullopt;
  }
  return textLines(*r.bytes);
}

}  // namespace

// A line break at the very end adds no empty line. With width 1000, a line of 2500 characters
// becomes pieces of 1000, 1000 and 500, and one of exactly 1000 stays whole. The width must be
// above 0, or the cutting loop would never end.
std::vector<std::string> textLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (line.size() > width) {
      lines.emplace_back(line.substr(0, width));
      line.remove_prefix(width);
    }
    lines.emplace_back(line);
    start = next;
  }
  return lines;
}

std::optional<Value> structureField(std::string_view field) {
  const std::string_view f = trimmed(field);
  if (f == kMarker) return std::nullopt;
  // Quotes are tested before numbers, so "12" in quotes stays text while a bare 12 becomes a
  // number.
  if (quoted(f)) return Value(unwrapped(f));
  if (f == ".T." || f == ".t.") return Value(true);
  if (f == ".F." || f == ".f.") return Value(false);
  if (!f.empty()) {
    const std::string digits(f);
    char* end = nullptr;
    const double n = std::strtod(digits.c_str(), &end);
    // The number must use up the whole field: 12.5 is a number, but 12A stops at the A and falls
    // through to text.
    if (end == digits.c_str() + digits.size()) return Value(n);
  }
  return Value(std::string(f));  // any other form: the text as written
}

std::vector<KeyRow> parseKeyLines(const std::vector<std::string>& lines) {
  std::vector<KeyRow> keys;
  for (std::size_t n = 0; n < lines.size() && n < kMaxKeyLines; ++n) {
    const std::string& line = lines[n];
    if (blank(line)) break;
    // Only the first semicolon divides: AB;X;Y is key AB with product "X;Y". Neither part is
    // trimmed, so blanks in a key count in the prefix comparison.
    const std::size_t semi = line.find(';');
    if (semi == std::string::npos) {
      keys.push_back({line, ""});
    } else {
      keys.push_back({line.substr(0, semi), line.substr(semi + 1)});
    }
  }
  return keys;
}

std::vector<StructureRow> parseStructureLines(const std::vector<std::string>& lines,
                                              const std::vector<KeyRow>& keys) {
  std::vector<StructureRow> rows;
  for (std::size_t n = 0; n < lines.size() && n < kMaxStructureLines; ++n) {
    const std::string_view line = lines[n];
    if (blank(line)) break;
    const SplitLine split = splitFields(line, 4);
    if (trimmed(split.fields[0]) == kMarker) {
      // The note is taken from the whole line, not from the split fields, so commas inside it
      // survive. A note line before the first row is dropped, and of several after one row the
      // last wins.
      const std::size_t comma = line.find(',');
      if (!rows.empty())
        rows.back().note = comma == std::string_view::npos ? "" : unwrapped(line.substr(comma + 1));
      continue;
    }
    StructureRow row;
    for (std::size_t i = 0; i < split.fields.size(); ++i)
      row.fields[i] = structureField(split.fields[i]);
    if (row.fields[0]) {
      // An unquoted field keeps its spelling in the key: 0012 is stored as the number 12 but
      // joined as "0012".
      row.key =
          row.fields[0]->isText() ? row.fields[0]->text() : std::string(trimmed(split.fields[0]));
    }
    if (split.rest) row.rest = unwrapped(*split.rest);
    rows.push_back(std::move(row));
  }
  // Keys are applied in file order and a later match overwrites an earlier one, whatever its
  // length. With keys 12 and then 123, row 1234 takes the product of 123; in the opposite order it
  // takes that of 12.
  for (const KeyRow& key : keys)
    for (StructureRow& row : rows)
      if (row.key.starts_with(key.key)) row.product = key.product;
  return rows;
}

Value xestruct(std::string_view base_name, const Value& key_rows, const Value& structure_rows) {
  const std::string base(base_name);
  const auto txt = existingSuiteFile(base + ".TXT");
  if (!txt) {
    messageBox("No se encontr\xF3 TXT");
    return Value(0);
  }
  const auto csv = existingSuiteFile(base + ".CSV");
  if (!csv) {
    messageBox("No se encontr\xF3 CSV");
    return Value(0);
  }
  const auto key_lines = descriptionLines(*csv);
  if (!key_lines) return Value(0);
  const auto structure_lines = descriptionLines(*txt);
  if (!structure_lines) return Value(0);

  auto keys_out = key_rows.as<util::GridObject>();
  auto rows_out = structure_rows.as<util::GridObject>();
  // Arrays too narrow for their rows would fail half-way: refused whole.
  if (!keys_out || !rows_out || keys_out->columns() < 2 || rows_out->columns() < 7) return Value(0);

  const std::vector<KeyRow> keys = parseKeyLines(*key_lines);
  const std::vector<StructureRow> rows = parseStructureLines(*structure_lines, keys);
  long r = 1;
  for (const KeyRow& key : keys) {
    keys_out->set(Value(r), Value(1), Value(key.key));
    keys_out->set(Value(r), Value(2), Value(key.product));
    ++r;
  }
  // The row after the last key gets the number 0 in column 1, which is row 1 when there are no
  // keys and row 100 at the limit of 99.
  keys_out->set(Value(r), Value(1), Value(0));
  r = 1;
  for (const StructureRow& row : rows) {
    // Unset fields, product and note are skipped, so those cells keep what the caller's array
    // already held.
    for (int c = 0; c < 4; ++c)
      if (row.fields[c]) rows_out->set(Value(r), Value(c + 1), *row.fields[c]);
    rows_out->set(Value(r), Value(5), Value(row.rest));
    if (row.product) rows_out->set(Value(r), Value(6), Value(*row.product));
    if (row.note) rows_out->set(Value(r), Value(7), Value(*row.note));
    ++r;
  }
  rows_out->set(Value(r), Value(1), Value(0));
  return Value(1);
}

}  // namespace kex::site
