// The direct SQL procedures by name.
#include "runtime/registry.h"
#include "sql/direct_sql.h"
#include "sql/format_editor.h"
#include "sql/table_browse.h"

using kex::Value;
namespace sql = kex::sql;

// The procedures here pass their arguments to the kex::sql function of the same name, which does
// the work; what is decided at this level is how a missing or wrongly typed argument is read.
KEX_PROCEDURE(xconnect, "-> N",
              "Opens the direct SQL connection (SqlDataSource, SqlUser, SqlPassword); its handle, "
              "negative on failure.") {
  return sql::xconnect();
}

KEX_PROCEDURE(xdisconn, "-> L", "Closes the direct SQL connection.") {
  sql::xdisconn();
  return Value(true);
}

KEX_PROCEDURE(isdbf, "-> L", "True while the library works on local tables (no xconnect yet).") {
  return sql::isdbf();
}

KEX_PROCEDURE(prepareSQL, "sql C -> N",
              "Prepares a statement on the direct SQL connection; positive on success.") {
  // An argument that is no text is passed on as an empty text instead of raising an error here.
  return sql::prepareSQL(args[0].isText() ? args[0].text() : std::string());
}

KEX_PROCEDURE(execSQL, "[sql C] -> N",
              "Runs the text (or the prepared statement); a result set becomes the work table. "
              "The number of result sets, negative on failure.") {
  return sql::execSQL(args[0].isText() ? args[0].text() : std::string());
}

KEX_PROCEDURE(beginWork, "[readCommitted X] -> L",
              "Begins a transaction, read uncommitted (read committed when the flag is given); "
              "false when the system refused.") {
  // The flag is tested for being empty, not for being true: a value that is not empty asks for
  // read committed.
  return Value(sql::beginWork(!args[0].empty()));
}

KEX_PROCEDURE(commitWork, "-> L",
              "Commits the direct SQL connection's transaction; false when the commit failed "
              "(the transaction is then over, nothing of it kept).") {
  return Value(sql::commitWork());
}

KEX_PROCEDURE(xbrowse, "table C -> L", "Shows a whole table in a browse window.") {
  sql::xbrowse(args[0].isText() ? args[0].text() : std::string());
  // Reached also when xbrowse has reported an unreadable table by itself and returned; an Error it
  // throws skips this line.
  return Value(true);
}

KEX_PROCEDURE(xEditFmt, "format C, items C -> L",
              "Edits the format file <format>.fmt; F4 types a field placeholder picked from the "
              "item table.") {
  return sql::xEditFmt(args[0].isText() ? args[0].text() : std::string(),
                       args[1].isText() ? args[1].text() : std::string());
}
