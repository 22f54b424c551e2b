// Registers the period, date and value-kind procedures for the kex command
// and the suite's other programs.
#include <memory>
#include <string>

#include "base/value.h"
#include "runtime/registry.h"
#include "util/array.h"
#include "util/date_functions.h"
#include "util/periods.h"
#include "util/value_functions.h"

namespace kex {
namespace {

// Cuts the fraction off toward zero. Converting a double outside the range of int is undefined, so
// those values give 0, as does NaN, which fails both comparisons. The lowest int, -2147483648, is
// excluded as well.
int intArg(const Value& v) {
  const double n = v.number();
  if (!(n > -2147483648.0 && n < 2147483648.0)) return 0;
  return static_cast<int>(n);
}

// A date argument; a date-time gives its date.
Date dateArg(const Value& v) { return v.isDateTime() ? v.dateTime().date() : v.date(); }

// A date-time argument; a date gives its midnight.
DateTime dateTimeArg(const Value& v) {
  return v.isDate() ? DateTime(v.date(), 0, 0, 0) : v.dateTime();
}

}  // namespace

// Periods.
KEX_PROCEDURE(semanasPeriodo) {
  // Two columns, for the start and end of each piece, with 10 rows to begin with.
  const auto weeks = util::makeArray(Value(10), Value(2));
  const auto pieces = weeksOfPeriod(dateArg(args[0]), dateArg(args[1]), intArg(args[2]));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Value row[] = {Value(pieces[i].start), Value(pieces[i].end)};
    weeks->assign(Value(static_cast<double>(i + 1)), row);
  }
  // Results go back through the caller's arguments: 3 receives the array and 4 the number of
  // pieces. The count is needed because the array starts with 10 rows: with 5 pieces, rows 6 to 10
  // hold nothing from this call.
  args.ref(3) = Value(ObjectRef(weeks));
  args.ref(4) = Value(static_cast<double>(pieces.size()));
  return Value();
}
KEX_PROCEDURE(periodoEnPeriodo) {
  const Period p =
      periodoEnPeriodo(dateArg(args[0]), dateArg(args[1]), dateArg(args[2]), dateArg(args[3]));
  args.ref(4) = Value(p.start);
  args.ref(5) = Value(p.end);
  return Value();
}
KEX_PROCEDURE(diasEnPeriodo) {
  // The counter travels as an object: the caller keeps the returned value and passes it first to
  // agregarPeriodo for each period and then to diasPeriodo for the total.
  auto counter = std::make_shared<DiasEnPeriodo>();
  // The third argument acts as a switch by being non-empty; its content is not looked at.
  counter->init(dateArg(args[0]), dateArg(args[1]), !args[2].empty());
  return Value(ObjectRef(counter));
}
KEX_PROCEDURE(agregarPeriodo) {
  // An argument that is not a counter is ignored without an error, and diasPeriodo answers 0 for
  // one.
  if (const auto counter = args[0].as<DiasEnPeriodo>()) {
    counter->addPeriodo(dateArg(args[1]), dateArg(args[2]));
  }
  return Value();
}
KEX_PROCEDURE(diasPeriodo) {
  const auto counter = args[0].as<DiasEnPeriodo>();
  return Value(counter ? counter->getDias() : 0.0);
}

// Date differences and text forms.
KEX_PROCEDURE(xaammdd) {
  // 15 March to 10 June of one year stores 0, 2 and 26. When there is no difference to give,
  // arguments 2 to 4 keep what they held, so a caller that must notice this sets them beforehand.
  if (const auto r = xaammdd(dateArg(args[0]), dateArg(args[1]))) {
    args.ref(2) = Value(r->years);
    args.ref(3) = Value(r->months);
    args.ref(4) = Value(r->days);
  }
  return Value();
}
KEX_PROCEDURE(xdifanios) { return Value(xdifanios(dateArg(args[0]), dateArg(args[1]))); }
// One part of the split difference, not a total: 15 March 2024 to 10 June 2025 is 1 year, 2 months
// and 26 days, so this gives 2 and not 14.
KEX_PROCEDURE(xdifmeses) { return Value(xdifmeses(dateArg(args[0]), dateArg(args[1]))); }
KEX_PROCEDURE(xdifdias) { return Value(xdifdias(dateArg(args[0]), dateArg(args[1]))); }
KEX_PROCEDURE(dtosx) { return Value(dtosx(dateArg(args[0]))); }
KEX_PROCEDURE(ttocx) { return Value(ttocx(dateTimeArg(args[0]))); }
// The flag loses its fraction, so 1.9 counts as 1, and one outside the int range becomes 0, which
// selects the process date form.
KEX_PROCEDURE(xdtoc) { return Value(xdtoc(dateArg(args[0]), intArg(args[1]))); }
KEX_PROCEDURE(xttoc) { return Value(xttoc(dateTimeArg(args[0]))); }
KEX_PROCEDURE(Iso_DateString) { return Value(isoDateString()); }

// Kinds and values. An argument left out is undefined: xtype gives "U".
KEX_PROCEDURE(xtype) { return Value(args.given(0) ? xtype(args[0]) : std::string("U")); }
KEX_PROCEDURE(xisNull) { return Value(xisNull(args[0])); }
KEX_PROCEDURE(xcast) { return xcast(args[0], args[1].text()); }
KEX_PROCEDURE(xmin) { return xmin(args[0], args[1]); }

}  // namespace kex
