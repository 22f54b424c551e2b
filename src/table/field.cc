#include "table/field.h"

#include <cctype>

#include "base/error.h"
#include "base/latin1.h"
#include "table/accents.h"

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
  throw Error(ErrorKind::kArgument, "Campo " + f.name + ": " + why);
}

bool validName(std::string_view name) {
  if (name.empty() || name.size() > kMaxFieldName) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || !(std::isalnum(b) || c == '_')) return false;
  }
  return true;
}

// The fixed width of a type, or 0 when the width is the caller's.
int fixedWidth(char type) {
  switch (type) {
    case 'D':
      return 8;
    case 'L':
      return 1;
    case 'I':
      return 4;
    case 'Y':
    case 'T':
    case 'B':
      return 8;
    default:
      return 0;
  }
}

}  // namespace

void validateFields(std::vector<Field>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Field& f = fields[i];
    if (!validName(f.name)) {
      badField(f,
               std::string("nombre no válido (1 a 10 letras, dígitos o _, empieza con letra)"_l1));
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (equalsNoCase(fields[j].name, f.name)) badField(f, "nombre repetido");
    }
    f.type = upperLatin1(f.type);
    if (const int w = fixedWidth(f.type)) {
      if (f.width == 0) f.width = w;
      if (f.width != w)
        badField(f, "ancho " + std::to_string(f.width) +
                        std::string(" no válido para el tipo "_l1) + f.type);
      if (f.decimals != 0 && f.type != 'B' && f.type != 'Y')
        badField(f, std::string("decimales no válidos"_l1));
      continue;
    }
    switch (f.type) {
      case 'C':
        if (f.width < 1 || f.width > 254) badField(f, "ancho fuera de 1..254");
        if (f.decimals != 0) badField(f, std::string("decimales no válidos"_l1));
        break;
      case 'N':
      case 'F':
        if (f.width < 1 || f.width > 20) badField(f, "ancho fuera de 1..20");
        if (f.decimals < 0 || f.decimals > 15 || (f.decimals > 0 && f.decimals > f.width - 2)) {
          badField(f, "decimales fuera de 0..15 o mayores que el ancho - 2");
        }
        break;
      default:
        badField(f, std::string("tipo no soportado '") + f.type + "'");
    }
  }
}

std::string dbfFieldName(std::string_view column_name, const std::vector<Field>& taken) {
  std::string base;
  for (char c : trim(column_name)) {
    const auto b = static_cast<unsigned char>(baseLetter(c));
    base.push_back(b < 0x80 && (std::isalnum(b) || b == '_') ? static_cast<char>(std::toupper(b))
                                                             : '_');
  }
  if (base.empty() || !std::isalpha(static_cast<unsigned char>(base[0]))) base.insert(0, "X");
  if (base.size() > kMaxFieldName) base.resize(kMaxFieldName);
  auto used = [&](const std::string& name) { return findField(taken, name).has_value(); };
  std::string name = base;
  for (int n = 1; used(name); ++n) {
    const std::string suffix = std::to_string(n);
    name = base.substr(0, std::min(base.size(), kMaxFieldName - suffix.size())) + suffix;
  }
  return name;
}

char valueKind(const Field& f) {
  switch (f.type) {
    case 'C':
    case 'M':
    case 'G':
      return 'C';
    case 'B':
      return f.width == 10 ? 'C' : 'N';
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
      return 'N';
    case 'D':
    case 'T':
    case 'L':
      return f.type;
    default:
      return 0;
  }
}

bool isMemoField(const Field& f) {
  return f.type == 'M' || f.type == 'G' || (f.type == 'B' && f.width == 10);
}

std::size_t recordLength(const std::vector<Field>& fields) {
  std::size_t n = 1;
  for (const Field& f : fields) n += static_cast<std::size_t>(f.width);
  return n;
}

}  // namespace kex::table
