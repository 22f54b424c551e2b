/*
 * Runs the procedure that rebuilds a local table's indexes, and empties vmes. Both index routines
 * take the same path: findInCatalogue gives the row, rebuildProcedure turns its procedure name
 * into a callable, and runRebuild calls it. They differ in the workspace state around that call:
 * xIndex shows a message window and closes the table afterwards, while xPaIndex keeps xtabind open
 * and selects the work area the procedure starts in. When a lookup gives nothing, the rebuild is
 * skipped and the routine still finishes its own tidying.
 */
#include "site/index_maintenance.h"

#include <vector>

#include "base/error.h"
#include "platform/suite_path.h"
#include "runtime/environment.h"
#include "runtime/error_handler.h"
#include "runtime/registry.h"
#include "runtime/status_line.h"
#include "runtime/ui.h"
#include "sql/direct_sql.h"
#include "table/dbf_file.h"
#include "worktable/workspace.h"

namespace kex::site {
namespace {

std::string trimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string trimmed(std::string s) {
  s = trimmedRight(std::move(s));
  const std::size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

// Throws when suitePath yields no path. Whether the file can be opened shows only when the caller
// opens it.
std::filesystem::path localTable(std::string_view name) {
  const auto path = suitePath(std::string(name) + ".dbf");
  if (!path) throw Error(ErrorKind::kFileCannotOpen, "No existe el archivo " + std::string(name));
  return *path;
}

// The rebuild procedure of the entry, or null after saying on the status
// line that it is not there.
const Procedure* rebuildProcedure(const CatalogueEntry& entry) {
  const Procedure* p = Registry::global().find(entry.procedure);
  if (!p) showStatus(Value("No existe el procedimiento " + entry.procedure));
  return p;
}

void runRebuild(const Procedure& procedure) {
  Args args(std::vector<Value>{Value(false)});
  procedure(args);
}

}  // namespace

std::optional<CatalogueEntry> findInCatalogue(std::string_view table) {
  const auto path = localTable("xtabind");
  table::DbfFile catalogue;
  withErrorHandler([&] { catalogue = table::DbfFile::open(path, table::OpenMode::kShared); });
  const auto name_field = catalogue.fieldIndex("tblname");
  const auto program_field = catalogue.fieldIndex("prgname");
  if (!name_field || !program_field)
    throw Error(ErrorKind::kArgument, "La tabla xtabind no tiene las columnas tblname y prgname");
  std::optional<CatalogueEntry> found;
  std::vector<Value> row;
  // The scan stops at the first live row that matches, so the order of the rows decides between
  // names that share a beginning: asked for "cli", it takes "clientes" if that row comes before
  // "cli". An empty name would match the first live row, which is why both index routines return
  // early on one.
  for (std::size_t i = 0; i < catalogue.recordCount() && !found; ++i) {
    if (catalogue.isDeleted(i)) continue;
    catalogue.read(i, row);
    std::string name = trimmedRight(row[*name_field].text());
    if (name.starts_with(table)) found = CatalogueEntry{name, trimmed(row[*program_field].text())};
  }
  catalogue.close();
  return found;
}

void xIndex(std::string_view table) {
  if (!sql::isdbf() || table.empty()) return;
  Environment& env = environment();
  env.safety = false;
  const bool echo = env.echo;
  env.echo = false;
  auto& workspace = worktable::Workspace::global();
  if (!workspace.isOpen(table)) {
    if (const auto entry = findInCatalogue(table)) {
      if (const Procedure* procedure = rebuildProcedure(*entry)) {
        auto& ui = ui::current();
        ui.openMessageWindow("");
        try {
          runRebuild(*procedure);
        } catch (...) {
          // The window and echo are put back before the error goes on, so that the caller's
          // handler does not run with the status line still diverted into the window.
          ui.closeMessageWindow();
          env.echo = echo;
          throw;
        }
        ui.closeMessageWindow();
        // Closes by the catalogue's full name, which may be longer than the name passed in.
        workspace.close(entry->table);
      }
    }
  }
  env.echo = echo;
}

void xPaIndex(std::string_view table) {
  if (!sql::isdbf() || table.empty()) return;
  auto& workspace = worktable::Workspace::global();
  const bool catalogue_was_open = workspace.isOpen("xtabind");
  workspace.open("xtabind");
  workspace.select("xtabind");
  if (const auto entry = findInCatalogue(table)) {
    if (const Procedure* procedure = rebuildProcedure(*entry)) {
      // A table that is already open is made current, so that the procedure starts in its work
      // area; otherwise it starts in xtabind's. Afterwards xtabind is selected again.
      const bool open = workspace.isOpen(entry->table);
      if (open) workspace.select(entry->table);
      runRebuild(*procedure);
      if (open) workspace.select("xtabind");
    }
  }
  // Closed only if this call opened it, so a caller that had the catalogue open keeps it.
  if (!catalogue_was_open) workspace.close("xtabind");
}

void xzapvmes() {
  if (!sql::isdbf()) {
    sql::execSQL("delete from vmes");
    return;
  }
  const auto path = localTable("vmes");
  table::DbfFile vmes;
  withErrorHandler([&] {
    vmes = table::DbfFile::open(path, table::OpenMode::kExclusive);
    vmes.zap();
  });
  vmes.close();
}

}  // namespace kex::site
