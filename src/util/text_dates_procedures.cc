// Registers the procedures of amounts in words, dates and periods, value
// kinds, numbers, texts, XML clean-up, questions and the scrambler for the
// kex command and the suite's other programs.
#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "runtime/registry.h"
#include "util/amount_words.h"
#include "util/array.h"
#include "util/date_functions.h"
#include "util/number_functions.h"
#include "util/periods.h"
#include "util/questions.h"
#include "util/scrambler.h"
#include "util/text_functions.h"
#include "util/value_functions.h"
#include "util/value_text.h"
#include "util/xml_cleanup.h"

namespace kex {
namespace {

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

// Writes the lines into the list as its elements 1, 2, ... counted row by
// row (one per row in a one-column array), growing it where it is too
// short; a list that is no array becomes a new one-column array.
void storeLines(Value& list, const std::vector<std::string>& lines) {
  auto grid = list.as<util::GridObject>();
  if (!grid) {
    const auto made =
        util::makeArray(Value(lines.empty() ? 1.0 : static_cast<double>(lines.size())), Value(1));
    list = Value(ObjectRef(made));
    grid = made;
  }
  const long columns = grid->columns();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto element = static_cast<long>(i);
    grid->set(Value(element / columns + 1), Value(element % columns + 1), Value(lines[i]));
  }
}

}  // namespace

// Amounts in words.
KEX_PROCEDURE(xLetra) { return Value(xLetra(args[0].number())); }
KEX_PROCEDURE(xLetter) {
  args.ref(1) = Value(xLetra(args[0].number()));
  return Value();
}
KEX_PROCEDURE(xUpperLetter) {
  args.ref(1) = Value(xUpperLetter(args[0].number()));
  return Value();
}

// Periods.
KEX_PROCEDURE(semanasPeriodo) {
  const auto weeks = util::makeArray(Value(10), Value(2));
  const auto pieces = weeksOfPeriod(dateArg(args[0]), dateArg(args[1]), intArg(args[2]));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Value row[] = {Value(pieces[i].start), Value(pieces[i].end)};
    weeks->assign(Value(static_cast<double>(i + 1)), row);
  }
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
  auto counter = std::make_shared<DiasEnPeriodo>();
  counter->init(dateArg(args[0]), dateArg(args[1]), !args[2].empty());
  return Value(ObjectRef(counter));
}
KEX_PROCEDURE(agregarPeriodo) {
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
  if (const auto r = xaammdd(dateArg(args[0]), dateArg(args[1]))) {
    args.ref(2) = Value(r->years);
    args.ref(3) = Value(r->months);
    args.ref(4) = Value(r->days);
  }
  return Value();
}
KEX_PROCEDURE(xdifanios) { return Value(xdifanios(dateArg(args[0]), dateArg(args[1]))); }
KEX_PROCEDURE(xdifmeses) { return Value(xdifmeses(dateArg(args[0]), dateArg(args[1]))); }
KEX_PROCEDURE(xdifdias) { return Value(xdifdias(dateArg(args[0]), dateArg(args[1]))); }
KEX_PROCEDURE(dtosx) { return Value(dtosx(dateArg(args[0]))); }
KEX_PROCEDURE(ttocx) { return Value(ttocx(dateTimeArg(args[0]))); }
KEX_PROCEDURE(xdtoc) { return Value(xdtoc(dateArg(args[0]), intArg(args[1]))); }
KEX_PROCEDURE(xttoc) { return Value(xttoc(dateTimeArg(args[0]))); }
KEX_PROCEDURE(Iso_DateString) { return Value(isoDateString()); }

// Kinds and values. An argument left out is undefined: xtype gives "U".
KEX_PROCEDURE(xtype) { return Value(args.given(0) ? xtype(args[0]) : std::string("U")); }
KEX_PROCEDURE(xisNull) { return Value(xisNull(args[0])); }
KEX_PROCEDURE(xcast) { return xcast(args[0], args[1].text()); }
KEX_PROCEDURE(xmin) { return xmin(args[0], args[1]); }

// Numbers.
KEX_PROCEDURE(xround) { return Value(xround(args[0].number())); }
KEX_PROCEDURE(xtrunc) { return Value(xtrunc(args[0].number())); }
KEX_PROCEDURE(strx) {
  return Value(strx(args[0].number(), args[1].empty() ? 10 : intArg(args[1]), intArg(args[2])));
}
KEX_PROCEDURE(xtransform) { return Value(xtransform(args[0].number(), args[1].text())); }
KEX_PROCEDURE(xEAN13B) { return Value(xEAN13B(args[0].text())); }
KEX_PROCEDURE(buf2dword) { return Value(buf2dword(args[0].text())); }
KEX_PROCEDURE(buf2word) { return Value(buf2word(args[0].text())); }

// Texts.
KEX_PROCEDURE(truncx) { return Value(truncx(args[0].text(), intArg(args[1]))); }
KEX_PROCEDURE(xPadL) {
  const std::string& fill = args[2].text();
  return Value(xPadL(util::defaultText(args[0]), intArg(args[1]), fill.empty() ? ' ' : fill[0]));
}
KEX_PROCEDURE(applyWordWrap) {
  std::vector<std::string> lines;
  const int count = applyWordWrap(args[0].text(), intArg(args[1]), lines);
  if (count > 0) storeLines(args.ref(2), lines);
  return Value(count);
}
KEX_PROCEDURE(xCleanNS) { return Value(xCleanNS(args[0].text(), args[1].text())); }
KEX_PROCEDURE(xCleanPrefixes) { return Value(xCleanPrefixes(args[0].text())); }
KEX_PROCEDURE(xCleanTags) { return Value(xCleanTags(args[0].text())); }

// The error handler that ignores failures.
KEX_PROCEDURE(nop) { return Value(); }

// Questions and printing.
KEX_PROCEDURE(askYN) { return Value(askYN(args[0].text())); }
KEX_PROCEDURE(askYNC) { return Value(askYNC(args[0].text())); }
KEX_PROCEDURE(xxprint) { return Value(xxprint(util::defaultText(args[0]))); }

// The scrambler.
KEX_PROCEDURE(encripta) { return Value(encripta(args[0].text())); }
KEX_PROCEDURE(xencripta) { return Value(xencripta(args[0].text())); }

}  // namespace kex
