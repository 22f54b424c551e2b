/*
 * Joins the diagnostics a statement holds into one line of text and wraps that line, after a short
 * description of the attempt, in a database failure status.
 */
#include "sql/statement_failure.h"

#include <algorithm>

#include "base/latin1.h"

namespace kex::sql {

using namespace kex::literals;

std::string diagnosticsText(const data::DirectStatement& statement) {
  std::string text;
  for (const data::Diagnostic& record : statement.diagnostics()) {
    if (!text.empty()) text += "; ";
    if (!record.state.empty()) text += "[" + record.state + "] ";
    text += record.message;
  }
  if (text.empty()) return std::string("el controlador no dio información"_l1);
  // Replaces character by character, so a "\r\n" inside a message becomes two blanks.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

Status statementFailure(const data::DirectStatement& statement, std::string_view what) {
  return Status(FailureKind::kDatabase, std::string(what) + ": " + diagnosticsText(statement));
}

}  // namespace kex::sql
