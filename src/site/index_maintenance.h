// Index maintenance of a site's local tables and the emptying of vmes.
//
// The index catalogue xtabind (tblname, prgname) names, for each table, the
// procedure that rebuilds its indexes; the procedure is found by that name
// in the procedure registry and called with one argument, false. A table is
// found by the first catalogue row whose tblname (trailing blanks aside)
// begins with the given name, case-sensitive. Both index routines act only
// on local tables (isdbf); a name the catalogue or the registry does not
// know is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kex::site {

struct CatalogueEntry {
  std::string table;      // tblname without its trailing blanks
  std::string procedure;  // prgname without its surrounding blanks
};

// The catalogue row of the table, or none.
std::optional<CatalogueEntry> findInCatalogue(std::string_view table);

// Rebuilds a table that is not open (an open table is left alone).
void xIndex(std::string_view table);
// Rebuilds a table whether it is open or not.
void xPaIndex(std::string_view table);
// Empties vmes: the local table, or "delete from vmes" on the direct SQL
// connection.
void xzapvmes();

}  // namespace kex::site
