// Registers the procedures of amounts in words, dates and periods, value
// kinds, numbers, texts, XML clean-up and the scrambler for the
// kex command and the suite's other programs.
#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "runtime/registry.h"
#include "runtime/value_text.h"
#include "texts/amount_words.h"
#include "texts/date_functions.h"
#include "texts/number_functions.h"
#include "texts/periods.h"
#include "texts/scrambler.h"
#include "texts/text_functions.h"
#include "texts/xml_cleanup.h"
#include "values/array.h"
#include "values/value_functions.h"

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
KEX_PROCEDURE(xLetra, "amount N -> C",
              "The amount in Spanish words, in lower case, its cents as n/100.") {
  return Value(xLetra(args[0].number()));
}
KEX_PROCEDURE(xLetter, "amount N, @words C",
              "Puts the amount in Spanish words, in lower case, into words.") {
  args.ref(1) = Value(xLetra(args[0].number()));
  return Value();
}
KEX_PROCEDURE(xUpperLetter, "amount N, @words C",
              "Puts the amount in Spanish words, in capitals, into words.") {
  args.ref(1) = Value(xUpperLetter(args[0].number()));
  return Value();
}

// Periods.
KEX_PROCEDURE(semanasPeriodo, "from DT, to DT, [firstDay N], @weeks O, @count N",
              "Cuts the period into weeks that never cross a month end: an array of start and end "
              "rows, and their count.") {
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
KEX_PROCEDURE(periodoEnPeriodo, "start1 DT, end1 DT, start2 DT, end2 DT, @start D, @end D",
              "The common part of two periods (two empty dates when none); an empty end is open.") {
  const Period p =
      periodoEnPeriodo(dateArg(args[0]), dateArg(args[1]), dateArg(args[2]), dateArg(args[3]));
  args.ref(4) = Value(p.start);
  args.ref(5) = Value(p.end);
  return Value();
}
KEX_PROCEDURE(diasEnPeriodo, "[start DT], [end DT], [sum X] -> O",
              "A counter of the days that periods cover inside the period start to end (open "
              "without a start).") {
  auto counter = std::make_shared<DiasEnPeriodo>();
  counter->init(dateArg(args[0]), dateArg(args[1]), !args[2].empty());
  return Value(ObjectRef(counter));
}
KEX_PROCEDURE(agregarPeriodo, "counter O, start DT, end DT",
              "Counts one more period in a diasEnPeriodo counter; days counted before count once "
              "unless it sums.") {
  if (const auto counter = args[0].as<DiasEnPeriodo>()) {
    counter->addPeriodo(dateArg(args[1]), dateArg(args[2]));
  }
  return Value();
}
KEX_PROCEDURE(diasPeriodo, "counter O -> N",
              "The number of days a diasEnPeriodo counter has counted.") {
  const auto counter = args[0].as<DiasEnPeriodo>();
  return Value(counter ? counter->getDias() : 0.0);
}

// Date differences and text forms.
KEX_PROCEDURE(xaammdd, "start DT, end DT, @years N, @months N, @days N",
              "The difference from start to end in years, months and days (left untouched when "
              "start is after end).") {
  if (const auto r = xaammdd(dateArg(args[0]), dateArg(args[1]))) {
    args.ref(2) = Value(r->years);
    args.ref(3) = Value(r->months);
    args.ref(4) = Value(r->days);
  }
  return Value();
}
KEX_PROCEDURE(xdifanios, "start DT, end DT -> N",
              "The years part of the difference from start to end (0 when there is none).") {
  return Value(xdifanios(dateArg(args[0]), dateArg(args[1])));
}
KEX_PROCEDURE(xdifmeses, "start DT, end DT -> N",
              "The months part of the difference from start to end (0 when there is none).") {
  return Value(xdifmeses(dateArg(args[0]), dateArg(args[1])));
}
KEX_PROCEDURE(xdifdias, "start DT, end DT -> N",
              "The days part of the difference from start to end (0 when there is none).") {
  return Value(xdifdias(dateArg(args[0]), dateArg(args[1])));
}
KEX_PROCEDURE(dtosx, "date DT -> C",
              "The date as YYYY-MM-DD, the year right-aligned in four characters.") {
  return Value(dtosx(dateArg(args[0])));
}
KEX_PROCEDURE(ttocx, "moment DT -> C",
              "The date-time in the system's short date form and the time as hours and minutes.") {
  return Value(ttocx(dateTimeArg(args[0])));
}
KEX_PROCEDURE(xdtoc, "date DT, [flag N] -> C",
              "The date as YYYYMMDD with flag 1, else in the process date form.") {
  return Value(xdtoc(dateArg(args[0]), intArg(args[1])));
}
KEX_PROCEDURE(xttoc, "moment DT -> C", "The date-time as YYMMDDHHMMSS.") {
  return Value(xttoc(dateTimeArg(args[0])));
}
KEX_PROCEDURE(Iso_DateString, "-> C",
              "The current local moment as YYYY-MM-DDTHH:MM:SS followed by the zone's "
              "standard-time offset.") {
  return Value(isoDateString());
}

// Kinds and values. An argument left out is undefined: xtype gives "U".
KEX_PROCEDURE(xtype, "[value X] -> C",
              "The kind letter of the value: C N D T L O, X for null, U when left out.") {
  return Value(args.given(0) ? xtype(args[0]) : std::string("U"));
}
KEX_PROCEDURE(xisNull, "value X -> L", "True when the value is null.") {
  return Value(xisNull(args[0]));
}
KEX_PROCEDURE(xcast, "value X, kind C -> X",
              "The value converted to the kind that the letter names (C N D T L).") {
  return xcast(args[0], args[1].text());
}
KEX_PROCEDURE(xmin, "a X, b X -> X",
              "The smaller of two values of the same kind; a when their kinds differ.") {
  return xmin(args[0], args[1]);
}

// Numbers.
KEX_PROCEDURE(xround, "number N -> N", "The number rounded to 4 decimals, halves away from zero.") {
  return Value(xround(args[0].number()));
}
KEX_PROCEDURE(xtrunc, "number N -> N", "The number cut to 2 decimals toward zero.") {
  return Value(xtrunc(args[0].number()));
}
KEX_PROCEDURE(
    strx, "number N, [width N], [decimals N] -> C",
    "The number as text with that many decimals (rounded), without blanks or trailing zeros.") {
  return Value(strx(args[0].number(), args[1].empty() ? 10 : intArg(args[1]), intArg(args[2])));
}
KEX_PROCEDURE(xtransform, "number N, mask C -> C",
              "The number laid out on a picture mask of 9, comma and point, with point and comma "
              "exchanged.") {
  return Value(xtransform(args[0].number(), args[1].text()));
}
KEX_PROCEDURE(xEAN13B, "digits C -> N", "The EAN-13 check digit of the digits.") {
  return Value(xEAN13B(args[0].text()));
}
KEX_PROCEDURE(buf2dword, "buffer C -> N",
              "Bytes 1 to 4 of the text as an unsigned 32-bit little-endian number.") {
  return Value(buf2dword(args[0].text()));
}
KEX_PROCEDURE(buf2word, "buffer C -> N",
              "Bytes 1 to 2 of the text as an unsigned 16-bit little-endian number.") {
  return Value(buf2word(args[0].text()));
}

// Texts.
KEX_PROCEDURE(truncx, "text C, length N -> C",
              "The text without outer blanks, cut to the length with an ellipsis when longer.") {
  return Value(truncx(args[0].text(), intArg(args[1])));
}
KEX_PROCEDURE(xPadL, "value X, length N, [fill C] -> C",
              "The value's text padded on the left to the length with the fill character (a blank "
              "when left out).") {
  const std::string& fill = args[2].text();
  return Value(xPadL(valueText(args[0], ValueTextForm::kPrinted), intArg(args[1]),
                     fill.empty() ? ' ' : fill[0]));
}
KEX_PROCEDURE(applyWordWrap, "text C, max N, @lines O -> N",
              "Splits the text at blanks into lines of at most max characters, into the array "
              "lines; the number of lines.") {
  std::vector<std::string> lines;
  const int count = applyWordWrap(args[0].text(), intArg(args[1]), lines);
  if (count > 0) storeLines(args.ref(2), lines);
  return Value(count);
}
KEX_PROCEDURE(xCleanNS, "xml C, name C -> C",
              "The XML with the namespace prefix taken off every tag of the element name.") {
  return Value(xCleanNS(args[0].text(), args[1].text()));
}
KEX_PROCEDURE(xCleanPrefixes, "xml C -> C",
              "The XML with every declared element prefix taken off its tags.") {
  return Value(xCleanPrefixes(args[0].text()));
}
KEX_PROCEDURE(xCleanTags, "xml C -> C",
              "The text between the tags, each run followed by one blank.") {
  return Value(xCleanTags(args[0].text()));
}

// The error handler that ignores failures.
KEX_PROCEDURE(nop, "", "Does nothing: the error handler that ignores failures.") { return Value(); }

// The scrambler.
KEX_PROCEDURE(encripta, "text C -> C", "The text padded or cut to 10 characters, then scrambled.") {
  return Value(encripta(args[0].text()));
}
KEX_PROCEDURE(xencripta, "text C -> C",
              "The text scrambled, its length kept; scrambling twice gives it back.") {
  return Value(xencripta(args[0].text()));
}

}  // namespace kex
