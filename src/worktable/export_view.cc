/*
 * Resolves a field list into an ordered set of columns with their number formats, and turns single
 * cells into plain text. The view keeps a reference to the table and pointers to its columns, so
 * the table has to outlive it with its columns in place. Writers report shortened texts through
 * noteCut while they run, and cutMessage is meaningful only after that.
 */
#include "worktable/export_view.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/error.h"
#include "base/latin1.h"
#include "worktable/fixed_text.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {

ExportView::ExportView(const WorkTable& table, const Descriptions* descriptions,
                       std::string_view field_list)
    : table_(table) {
  auto add = [&](std::size_t i) {
    const Column& c = table.column(i);
    std::string format;
    if (c.type() == 'N' || c.type() == 'F') {
      format = numberFormat(c.decimals());
      // The declared format wins when the descriptions know the column.
      if (descriptions) {
        // The first description with a matching name decides; without a match the format made from
        // the decimals stays.
        for (int k = 0; k < descriptions->mitope; ++k) {
          if (equalsNoCase(trim(descriptions->definition(k).name), c.name())) {
            format = descriptions->attributes(k).format;
            break;
          }
        }
      }
    }
    columns_.push_back(ExportColumn{i, &c, std::move(format)});
  };
  if (trim(field_list).empty()) {
    for (std::size_t i = 0; i < table.columnCount(); ++i) add(i);
    return;
  }
  std::size_t start = 0;
  // The "<=" lets a trailing comma produce one more, empty name, so "A," is refused just like
  // "A,,B". A name given twice yields the column twice.
  while (start <= field_list.size()) {
    const std::size_t comma = field_list.find(',', start);
    const std::string_view name = trim(field_list.substr(start, comma - start));
    if (name.empty()) throw Error(ErrorKind::kSyntax, msg::invalidFieldList());
    add(table.columnIndex(name));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

void ExportView::noteCut(std::size_t column, std::size_t limit) const {
  // emplace keeps the first limit noted for a column, so a writer may call this for every cut
  // cell. The map is mutable because writers get a const view.
  cuts_.emplace(column, limit);
}

std::string ExportView::cutMessage() const {
  std::string out;
  for (const auto& [column, limit] : cuts_) {
    const std::string& name = columns_[column].column->name();
    out += out.empty() ? msg::textsCut(name, limit) : msg::textsCutToo(name, limit);
  }
  return out;
}

std::string plainText(const Column& c, std::size_t row) {
  // Has to hold at least kFixedTextRoom (40) bytes for formatFixed.
  char buf[48];
  switch (c.kind()) {
    case CellKind::kText:
      return std::string(trimRight(c.text(row)));
    case CellKind::kMemo:
      // Unlike a text column, a memo keeps its trailing blanks.
      return std::string(c.text(row));
    case CellKind::kNumber:
      return std::string(buf, formatFixed(c.number(row), c.decimals(), buf));
    case CellKind::kDate: {
      if (c.dateEmpty(row)) return {};
      const CivilDate d = c.date(row).civil();
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
      return buf;
    }
    case CellKind::kDateTime: {
      const DateTime t = c.dateTime(row);
      if (t.empty()) return {};
      const CivilDate d = t.date().civil();
      // Fourteen digits without separators: 5 March 2024, 07:08:09 gives 20240305070809.
      std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, t.hour(),
                    t.minute(), t.second());
      return buf;
    }
    case CellKind::kLogical:
      return c.logical(row) ? "T" : "F";
  }
  return {};
}

}  // namespace kex::worktable
