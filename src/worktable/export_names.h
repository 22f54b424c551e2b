// Names the export dialog and the imports make from what a user typed: a
// column identifier from a heading text and a file name completed with its
// extension.
#pragma once

#include <string>
#include <string_view>

namespace kex::worktable {

// xvalatt: the heading without edge blanks, upper case; a first character
// that is no letter A-Z gets an "X" in front; every character other than
// A-Z, 0-9 and "_" (blanks, punctuation, accented letters) becomes "_".
// No length limit ("Fecha emisión" gives FECHA_EMISI_N, "" gives X).
std::string columnIdentifier(std::string_view heading);

// xgetFullName: the name without edge blanks in upper case, followed by "."
// and the extension (blanks removed, upper case) unless it already ends in
// them ("Datos.xls", "XLS" gives DATOS.XLS; "datos.txt", "XLS" gives
// DATOS.TXT.XLS; a name of 3 characters or fewer always gets it).
std::string completeFileName(std::string_view name, std::string_view extension);

}  // namespace kex::worktable
