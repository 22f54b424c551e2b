/*
 * Turns a caller's table name into quoted text that can be put into a statement. The name is cut
 * at its dots, and each part must pass the identifier check before it is folded and quoted; one
 * bad part refuses the whole name.
 */
#include "sql/table_name.h"

#include "base/latin1.h"

namespace kex::sql {
namespace {

constexpr std::size_t kMaxPart = 128;  // SQL's longest identifier on the systems we reach
constexpr int kMaxParts = 3;           // catalog.schema.table

// Plain ASCII ranges, independent of the locale: an accented letter is refused.
bool isFirst(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNext(char c) { return isFirst(c) || (c >= '0' && c <= '9'); }

bool isIdentifier(std::string_view part) {
  if (part.empty() || part.size() > kMaxPart || !isFirst(part.front())) return false;
  for (char c : part) {
    if (!isNext(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> quoteTableName(std::string_view name, IdentifierCase folding,
                                          std::string_view quote) {
  const std::string_view text = trim(name);
  std::string quoted;
  int parts = 0;
  std::size_t start = 0;
  // "ventas.clientes" with kUpper: the dot at 6 gives "ventas", start moves to 7, and the last
  // part ends the loop with "VENTAS"."CLIENTES".
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty part fails too, which refuses "", "a..b" and "a."; a fourth part fails by the
    // count.
    if (!isIdentifier(part) || ++parts > kMaxParts) return std::nullopt;
    if (!quoted.empty()) quoted += '.';
    const std::string folded = folding == IdentifierCase::kUpper   ? upper(part)
                               : folding == IdentifierCase::kLower ? lower(part)
                                                                   : std::string(part);
    quoted += std::string(quote) + folded + std::string(quote);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return quoted;
}

}  // namespace kex::sql
