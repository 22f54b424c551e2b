/*
 * Both functions trim and upper-case the user's text first and then work on it byte by byte,
 * sharing no state.
 */
#include "worktable/export_names.h"

#include "base/latin1.h"

namespace kex::worktable {
namespace {

// Accepts capitals only, so text has to be upper-cased before it is tested.
bool isAsciiLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isIdentifierChar(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

std::string columnIdentifier(std::string_view heading) {
  const std::string text = upper(trim(heading));
  std::string out;
  out.reserve(text.size() + 1);
  std::size_t start = 0;
  // A leading letter is copied and skipped; otherwise X goes in front and the first character
  // still passes through the loop: "1er mes" gives X1ER_MES.
  if (!text.empty() && isAsciiLetter(text.front())) {
    out.push_back(text.front());
    start = 1;
  } else {
    out.push_back('X');
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    out.push_back(isIdentifierChar(text[i]) ? text[i] : '_');
  }
  return out;
}

std::string completeFileName(std::string_view name, std::string_view extension) {
  std::string ext = ".";
  for (char c : extension) {
    if (c != ' ') ext.push_back(upperLatin1(c));
  }
  std::string full = upper(trim(name));
  // The comparison with the extension's length keeps the subtraction below from wrapping around on
  // a short name.
  const bool has_it = full.size() > 3 && full.size() >= ext.size() &&
                      std::string_view(full).substr(full.size() - ext.size()) == ext;
  if (!has_it) full += ext;
  return full;
}

}  // namespace kex::worktable
