// Periods of dates: weeks that never cross a month end, the common part of
// two periods with open ends, and a counter of the days that a set of
// periods covers inside a bounding period.
//
// A period is a pair (start, end), both days included. The empty date is
// lower than every date; as an end it means "no end".
#pragma once

#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/value.h"

namespace kex {

struct Period {
  Date start;
  Date end;
  friend bool operator==(const Period&, const Period&) = default;
};

// The position of `date` in its week when the week begins on `first_day`
// (1 Sunday, 2 Monday ... 7 Saturday): 1 for that first day up to 7.
// A first day outside 1..7 counts as Sunday.
int dayOfWeek(Date date, int first_day);

// The days from `from` to `to` cut into pieces at every week end (the week
// beginning on `first_day`) and every month end. None when from is after
// to or either date is empty.
std::vector<Period> weeksOfPeriod(Date from, Date to, int first_day);

// The common part of two periods, or two empty dates. A later start wins
// (an empty start is earlier than every date); an earlier end wins (an
// empty end is later than every date); the part exists when its start is
// not after its end in the ordinary order, where the empty date is lowest.
// So two periods that both have an open end have no common part.
Period periodoEnPeriodo(Date s1, Date e1, Date s2, Date e2);

// Counts the days of the periods it is given that lie inside its bounding
// period. Unless `sumar` is set, days already counted are not counted again.
class DiasEnPeriodo : public Object {
 public:
  std::string_view className() const override { return "DiasEnPeriodo"; }

  // A start given: the bounding period becomes (start, end); otherwise it is
  // fully open, even when an end is given. A non-empty `sum` switch makes
  // every period count whole, overlaps included. Forgets what was counted.
  void init(Date start, Date end, bool sum);
  // Counts one period (clipped to the bounding period; nothing when nothing
  // of it is inside) and returns the days it added.
  double addPeriodo(Date start, Date end);
  double getDias() const { return dias_; }

  Date dfch() const { return dfch_; }
  Date hfch() const { return hfch_; }
  bool sumar() const { return sumar_; }
  // The periods counted so far, clipped to the bounding period.
  const std::vector<Period>& periodos() const { return periodos_; }

 private:
  Date dfch_;
  Date hfch_;
  double dias_ = 0;
  std::vector<Period> periodos_;
  bool sumar_ = false;
};

}  // namespace kex
