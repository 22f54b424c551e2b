/*
 * Reduces the stored description texts to the one-letter codes and number formats that the writers
 * work with.
 */
#include "worktable/descriptions.h"

#include "base/latin1.h"

namespace kex::worktable {

char Descriptions::aggregate(int i) const {
  const std::string code(trim(attributes(i).operation));
  if (code.empty()) return 0;
  return upperLatin1(code[0]) == 'P' ? 'P' : 'S';
}

char Descriptions::totalsPosition() const {
  if (!mitot) return 0;
  const std::string_view t = trim(*mitot);
  if (t.empty()) return 0;
  return upperLatin1(t[0]);
}

std::string numberFormat(std::optional<int> decimals) {
  if (!decimals) return "0";
  // Zero and negative counts give no point; 3 decimals give "#,##0.000".
  if (*decimals <= 0) return "#,##0";
  return "#,##0." + std::string(static_cast<std::size_t>(*decimals), '0');
}

}  // namespace kex::worktable
