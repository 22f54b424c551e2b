/*
 * Looks up, checks and names the columns of a table, taking the rules of each type letter from the
 * table of field types. validateFields goes through the fields in order and hands each one to
 * checkWidthAndDecimals; both write normalized values back and throw at the first fault, so
 * earlier fields may already have changed. dbfFieldName searches with findField, so new names
 * clash under the same rule that lookups use.
 */
#include "table/field.h"

#include <cctype>

#include "base/error.h"
#include "base/latin1.h"
#include "table/accents.h"
#include "table/field_type.h"
#include "table/table_messages.h"

namespace kex::table {

std::optional<std::size_t> findField(const std::vector<Field>& fields, std::string_view name) {
  name = trimRight(name);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (equalsNoCase(fields[i].name, name)) return i;
  }
  return std::nullopt;
}

namespace {

using namespace kex::literals;

[[noreturn]] void badField(const Field& f, const std::string& why) {
  throw Error(ErrorKind::kArgument, msg::field(f.name, why));
}

bool validName(std::string_view name) {
  if (name.empty() || name.size() > kMaxFieldName) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are refused before isalnum, whose answer for them depends on the locale.
    if (b >= 0x80 || !(std::isalnum(b) || c == '_')) return false;
  }
  return true;
}

}  // namespace

void validateFields(std::vector<Field>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Field& f = fields[i];
    if (!validName(f.name)) {
      badField(f, msg::invalidName());
    }
    // Only earlier fields are compared, so the error names the later of two equal names.
    for (std::size_t j = 0; j < i; ++j) {
      if (equalsNoCase(fields[j].name, f.name)) badField(f, msg::repeatedName());
    }
    // Changes the caller's field, so a type given as 'c' is stored as 'C'.
    f.type = upperLatin1(f.type);
    const FieldType* type = fieldType(f.type);
    if (!type || !type->written) badField(f, msg::unsupportedType(f.type));
    checkWidthAndDecimals(f, *type);
  }
}

void checkWidthAndDecimals(Field& f, const FieldType& type) {
  if (type.fixed_width != 0) {
    if (f.width == 0) f.width = type.fixed_width;
    if (f.width != type.fixed_width) {
      badField(f, msg::widthNotForType(f.width, f.type));
    }
  } else if (f.width < 1 || f.width > type.max_width) {
    badField(f, msg::widthOutOf(type.max_width));
  }
  switch (type.decimals) {
    case Decimals::kNone:
      if (f.decimals != 0) badField(f, msg::invalidDecimals());
      break;
    case Decimals::kFixedPoint:
      // Width 5 allows up to 3 decimals, leaving room for the point and one more character.
      if (f.decimals < 0 || f.decimals > 15 || (f.decimals > 0 && f.decimals > f.width - 2)) {
        badField(f, msg::decimalsOutOfFixedPoint());
      }
      break;
    case Decimals::kBinary:
      if (f.decimals < 0 || f.decimals > 18) badField(f, msg::decimalsOutOf(18));
      break;
    case Decimals::kFour:
      // Overwrites whatever was given instead of refusing it.
      f.decimals = 4;
      break;
  }
}

std::string dbfFieldName(std::string_view column_name, const std::vector<Field>& taken) {
  const std::string_view given = trim(column_name);
  // An X in front of a name that does not start with a letter.
  const bool letter_first = !given.empty() &&
                            std::isalpha(static_cast<unsigned char>(baseLetter(given[0]))) &&
                            static_cast<unsigned char>(baseLetter(given[0])) < 0x80;
  std::string base(letter_first ? 0 : 1, 'X');
  for (char c : given) {
    if (base.size() == kMaxFieldName) break;
    const auto b = static_cast<unsigned char>(baseLetter(c));
    base.push_back(b < 0x80 && (std::isalnum(b) || b == '_') ? static_cast<char>(std::toupper(b))
                                                             : '_');
  }
  auto used = [&](const std::string& name) { return findField(taken, name).has_value(); };
  std::string name = base;
  for (int n = 1; used(name); ++n) {
    const std::string suffix = std::to_string(n);
    // Cuts the base, not the previous try, to make room for the number: DESCRIPCIO gives
    // DESCRIPCI1, and at 10 DESCRIPC10.
    name = base.substr(0, std::min(base.size(), kMaxFieldName - suffix.size())) + suffix;
  }
  return name;
}

char valueKind(const Field& f) {
  // Goes first because the letter B alone does not tell a memo from a double.
  if (isMemoField(f)) return 'C';
  const FieldType* type = fieldType(f.type);
  return type ? type->value_kind : 0;
}

bool isMemoField(const Field& f) {
  // B of width 10 is dBASE's binary memo; of width 8, a double.
  if (f.type == 'B') return f.width == 10;
  const FieldType* type = fieldType(f.type);
  return type && type->memo;
}

std::size_t recordLength(const std::vector<Field>& fields) {
  // Starts at 1 for the deleted flag: widths 7, 30, 8 and 1 give 47.
  std::size_t n = 1;
  for (const Field& f : fields) n += static_cast<std::size_t>(f.width);
  return n;
}

}  // namespace kex::table
