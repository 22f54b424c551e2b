// xEditFmt and selitem: the editor of print-format files (".fmt") with F4
// picking a field placeholder from an item table.
//
// A format file describes a printed layout in which a field is written as
// "[code]" (printed always) or "(code)" (printed only on blank paper),
// padded so that the placeholder is as wide as the printed field.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "worktable/work_table.h"

namespace kex::sql {

// The placeholder of an item: its code and printed width. Width 4 or more:
// the code padded with blanks to width - 2, in "[" "]" when the answer is
// "S" or "s", else in "(" ")"; below 4 the code written as a number without
// blanks, enclosed the same way. (ABC, 10, 'B') gives "(ABC     )"; (7, 3,
// 'S') gives "[7]".
std::string placeholder(const Value& code, double width, int answer);

// The picker: the items in a read-only browse where Enter picks one (Esc
// gives none), then the question "Siempre o sólo papel Blanco (S|B) -> ";
// the placeholder of the picked item (its first column the code, its fourth
// the printed width).
std::optional<std::string> selitem(std::string_view table_name, const worktable::WorkTable& items);

// Opens the editor on the trimmed format name + ".fmt" with F4 bound to
// selitem over the item table: with local tables (isdbf) the table file of
// that name, in SQL mode all its rows ordered by "codigo" on the direct
// connection. When that fetch fails: the message "No se pudo traer la
// información" (stop icon, title "xEditFmt") and no editor. A name that is
// no table name is kex::Error(kArgument). Returns whether the editor opened.
bool xEditFmt(std::string_view format_name, std::string_view item_table);

}  // namespace kex::sql
