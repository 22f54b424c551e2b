/*
 * Stores pivot table declarations in nested arrays and reads them back as plain structs.
 * beginTable fills a new row of the table array, with a field array of its own and a field count
 * of 0; addField writes to the last row begun, so it has to follow a beginTable. read walks both
 * levels by the stored counts, and releasing the work session drops everything. Rows and columns
 * are numbered from 1.
 */
#include "report/pivot_declarations.h"

#include <cmath>

#include "base/error.h"
#include "worktable/work_session.h"

namespace kex::report {

namespace {

// An empty argument takes the column's default.
Value orDefault(const Value& v, Value fallback) { return v.empty() ? fallback : v; }

// Rounds to the nearest whole number, halves away from zero, where a plain cast would cut off:
// 2.9999999 becomes 3.
int whole(const Value& v) { return static_cast<int>(std::lround(v.number())); }

}  // namespace

PivotDeclarations& PivotDeclarations::global() {
  static PivotDeclarations declarations;
  // A static is initialised once, so the hook is registered a single time however often global is
  // called. The callback enters global again and so must not run during this registration.
  static const bool hooked = [] {
    worktable::WorkSession::global().onRelease([] { PivotDeclarations::global().drop(); });
    return true;
  }();
  (void)hooked;
  return declarations;
}

void PivotDeclarations::beginTable(const Value& name, const Value& autoformat,
                                   const Value& grand_totals, const Value& freeze,
                                   const Value& autofit_rows, const Value& header_column) {
  if (!tables_) tables_ = util::makeKexArray(Value(2), Value(8));
  const Value row(++count_);
  tables_->set(row, Value(1), name);
  // Only an autoformat that is no number takes the default, so 0 stays 0.
  tables_->set(row, Value(2), autoformat.isNumber() ? autoformat : Value(kDefaultAutoFormat));
  // Each table gets its own field array; with a shared one addField would overwrite the fields of
  // an earlier table.
  tables_->set(row, Value(3), Value(ObjectRef(util::makeKexArray(Value(6), Value(7)))));
  tables_->set(row, Value(4), Value(0));
  tables_->set(row, Value(5), orDefault(grand_totals, Value(kNoGrandTotals)));
  tables_->set(row, Value(6), orDefault(freeze, Value("")));
  tables_->set(row, Value(7), orDefault(autofit_rows, Value(2)));
  tables_->set(row, Value(8), orDefault(header_column, Value(1)));
}

void PivotDeclarations::addField(const Value& field, const Value& orientation, const Value& value,
                                 const Value& subtotals, const Value& brk, const Value& kind,
                                 const Value& item) {
  if (!tables_ || count_ == 0) {
    throw Error(ErrorKind::kArgument,
                "No existe la variable '_KEXTABLAS': falta llamar a xBeginTable");
  }
  const Value table(count_);
  auto fields = tables_->get(table, Value(3)).as<util::KexArray>();
  const int n = whole(tables_->get(table, Value(4))) + 1;
  // The raised count doubles as the row number: with two fields declared, n is 3 and this
  // declaration fills row 3.
  tables_->set(table, Value(4), Value(n));
  const Value row(n);
  fields->set(row, Value(1), field);
  fields->set(row, Value(2), orientation);
  fields->set(row, Value(3), value);
  // Only whether the argument was given is kept, not its value; the same goes for the break below.
  fields->set(row, Value(4), Value(!subtotals.empty()));
  fields->set(row, Value(5), Value(!brk.empty()));
  fields->set(row, Value(6), orDefault(kind, Value(kDefaultKind)));
  fields->set(row, Value(7), item);
}

std::vector<PivotDeclaration> PivotDeclarations::read() const {
  std::vector<PivotDeclaration> out;
  for (int t = 1; t <= count_; ++t) {
    const Value row(t);
    PivotDeclaration p;
    p.name = tables_->get(row, Value(1)).text();
    p.autoformat = tables_->get(row, Value(2)).number();
    p.grand_totals = whole(tables_->get(row, Value(5)));
    p.freeze = tables_->get(row, Value(6)).text();
    p.autofit_rows = whole(tables_->get(row, Value(7)));
    p.header_column = whole(tables_->get(row, Value(8)));
    auto fields = tables_->get(row, Value(3)).as<util::KexArray>();
    const int n = whole(tables_->get(row, Value(4)));
    for (int i = 1; fields && i <= n; ++i) {
      const Value r(i);
      FieldDeclaration f;
      f.field = fields->get(r, Value(1)).text();
      f.orientation = whole(fields->get(r, Value(2)));
      f.value = fields->get(r, Value(3));
      f.subtotals = fields->get(r, Value(4)).logical();
      f.brk = fields->get(r, Value(5)).logical();
      f.kind = whole(fields->get(r, Value(6)));
      f.item = fields->get(r, Value(7));
      p.fields.push_back(std::move(f));
    }
    out.push_back(std::move(p));
  }
  return out;
}

void PivotDeclarations::drop() {
  // Both are cleared together because read goes through tables_ for every row up to count_. A copy
  // of the pointer taken from tables() keeps the old array alive.
  tables_.reset();
  count_ = 0;
}

Value summaryCode(const Value& function) {
  if (function.empty()) return Value(kSum);
  if (function.isNumber()) {
    // The number is rounded before the choice, so 2.6 picks kMax. One outside 1 to 4, such as
    // kProduct, reaches the final return unchanged.
    switch (whole(function)) {
      case 1:
        return Value(kAverage);
      case 2:
        return Value(kCount);
      case 3:
        return Value(kMax);
      case 4:
        return Value(kMin);
    }
  }
  return function;
}

}  // namespace kex::report
