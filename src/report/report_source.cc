/*
 * Converts the work table into the columns and cell values that the report shows. The constructor
 * settles the mode and the column list once; cells then refills the caller's buffer for one row in
 * that same order, using cell for each conversion. The source refers to the table and does not
 * copy it, and text cells are views into it, so the table must outlive both.
 */
#include "report/report_source.h"

#include "base/latin1.h"

namespace kex::report {

using worktable::CellKind;

double spreadsheetSerial(Date d) {
  // Day 0 is 30 December 1899, so 1 March 1900 gives 61.
  static const Date kEpoch = Date::fromCivil(1899, 12, 30);
  return static_cast<double>(d.daysSince(kEpoch));
}

double spreadsheetSerial(DateTime t) {
  // The time of day is the fraction of the serial: 18:00 is 64800 / 86400 = 0.75.
  return spreadsheetSerial(t.date()) + t.secondsOfDay() / 86400.0;
}

ReportSource::ReportSource(const worktable::WorkTable& table, const worktable::Descriptions* d)
    : table_(table) {
  const int n = static_cast<int>(table.columnCount());
  // The mode needs two columns to pair; with fewer, n - 2 would be negative.
  value_pair_ = d && d->magic && n >= 2;
  const int plain = value_pair_ ? n - 2 : n;
  auto describe = [&](int i, SourceColumn& c) {
    // Columns from mitope on have no description and keep the defaults of SourceColumn.
    if (!d || i >= d->mitope) return;
    c.aggregate = d->aggregate(i);
    c.freeze = d->attributes(i).freeze;
    c.number_format = d->attributes(i).format;
  };
  for (int i = 0; i < plain; ++i) {
    const worktable::Column& col = table.column(static_cast<std::size_t>(i));
    SourceColumn c;
    c.heading = upper(col.name());
    c.table_column = i;
    c.numeric = col.kind() == CellKind::kNumber;
    describe(i, c);
    // The format made from the decimals applies only without descriptions; when they are present,
    // an empty format stays empty.
    if (c.numeric && c.number_format.empty() && !d) {
      c.number_format = worktable::numberFormat(col.decimals());
    }
    if (!c.numeric) c.number_format.clear();
    columns_.push_back(std::move(c));
  }
  if (value_pair_) {
    SourceColumn valor;
    valor.heading = "Valor";
    // The second-to-last column describes "Valor", but the lines below clear its format and
    // aggregate, so only the freeze flag remains.
    describe(n - 2, valor);
    valor.number_format.clear();
    valor.aggregate = 0;
    columns_.push_back(std::move(valor));
    // Value-pair mode shows no number formats.
    for (SourceColumn& c : columns_) c.number_format.clear();
  }
}

SourceCell ReportSource::cell(std::size_t row, int table_column, bool trim_both) const {
  const worktable::Column& c = table_.column(static_cast<std::size_t>(table_column));
  SourceCell s;
  switch (c.kind()) {
    case CellKind::kText:
    case CellKind::kMemo:
      s.text = trim_both ? trim(c.text(row)) : trimRight(c.text(row));
      if (!s.text.empty()) s.kind = SourceCell::Kind::kText;
      break;
    case CellKind::kNumber:
      s.kind = SourceCell::Kind::kNumber;
      s.number = c.number(row);
      s.numeric = true;
      break;
    case CellKind::kDate:
      if (!c.dateEmpty(row)) {
        s.kind = SourceCell::Kind::kDate;
        s.number = spreadsheetSerial(c.date(row));
      }
      break;
    case CellKind::kDateTime:
      if (!c.dateTime(row).empty()) {
        s.kind = SourceCell::Kind::kDateTime;
        s.number = spreadsheetSerial(c.dateTime(row));
      }
      break;
    case CellKind::kLogical:
      s.kind = SourceCell::Kind::kLogical;
      s.logical = c.logical(row);
      break;
  }
  return s;
}

void ReportSource::cells(std::size_t row, std::vector<SourceCell>& out) const {
  out.clear();
  const int n = static_cast<int>(table_.columnCount());
  // This split must match the constructor's, or the cells would no longer line up with the
  // headings.
  const int plain = value_pair_ ? n - 2 : n;
  for (int i = 0; i < plain; ++i) out.push_back(cell(row, i, value_pair_));
  if (!value_pair_) return;
  // "Valor": the second-to-last column when it is not empty, else the last
  // one when it is not, else nothing (0, blanks, the empty date and false
  // all count as empty).
  auto empty = [](const SourceCell& s) {
    return s.kind == SourceCell::Kind::kEmpty ||
           (s.kind == SourceCell::Kind::kNumber && s.number == 0) ||
           (s.kind == SourceCell::Kind::kLogical && !s.logical);
  };
  SourceCell first = cell(row, n - 2, true);
  if (!empty(first)) {
    out.push_back(first);
    return;
  }
  SourceCell second = cell(row, n - 1, true);
  out.push_back(empty(second) ? SourceCell{} : second);
}

}  // namespace kex::report
