#include "texts/periods.h"

#include <algorithm>

namespace kex {

int dayOfWeek(Date date, int first_day) {
  if (first_day < 1 || first_day > 7) first_day = 1;
  const int sunday_based = date.isoWeekday() % 7 + 1;  // 1 Sunday ... 7 Saturday
  return (sunday_based - first_day + 7) % 7 + 1;
}

std::vector<Period> weeksOfPeriod(Date from, Date to, int first_day) {
  std::vector<Period> pieces;
  if (from.empty() || to.empty()) return pieces;
  for (Date d = from; !d.empty() && d <= to;) {
    Date e = d.addDays(7 - dayOfWeek(d, first_day));
    if (e.empty() || e > to) e = to;  // empty: past 9999-12-31
    if (e.month() != d.month() || e.year() != d.year()) e = e.addDays(-e.day());
    pieces.push_back({d, e});
    d = e.addDays(1);
  }
  return pieces;
}

Period periodoEnPeriodo(Date s1, Date e1, Date s2, Date e2) {
  const Date s = s1 < s2 ? s2 : s1;
  const Date e = (e2.empty() || (!e1.empty() && e1 < e2)) ? e1 : e2;
  if (s <= e) return {s, e};
  return {};
}

void DiasEnPeriodo::init(Date start, Date end, bool sum) {
  if (!start.empty()) {
    dfch_ = start;
    hfch_ = end;
  } else {
    dfch_ = Date();
    hfch_ = Date();
  }
  sumar_ = sum;
  dias_ = 0;
  periodos_.clear();
}

double DiasEnPeriodo::addPeriodo(Date start, Date end) {
  const Period clipped = periodoEnPeriodo(dfch_, hfch_, start, end);
  if (clipped.start.empty()) return 0;
  const auto whole = static_cast<double>(clipped.end.daysSince(clipped.start) + 1);
  if (sumar_) {
    dias_ += whole;
    return whole;
  }
  // The days of the new period that no stored period covers. The stored
  // periods may overlap one another, so their common parts with the new
  // period are merged before they are taken off.
  std::vector<Period> covered;
  for (const Period& p : periodos_) {
    const Period common = periodoEnPeriodo(p.start, p.end, clipped.start, clipped.end);
    if (!common.start.empty()) covered.push_back(common);
  }
  std::sort(covered.begin(), covered.end(),
            [](const Period& a, const Period& b) { return a.start < b.start; });
  double n = whole;
  Date reach;  // last day taken off so far
  for (const Period& c : covered) {
    const Date from = (!reach.empty() && c.start <= reach) ? reach.addDays(1) : c.start;
    if (from.empty() || from > c.end) continue;
    n -= static_cast<double>(c.end.daysSince(from) + 1);
    reach = c.end;
  }
  if (n <= 0) return 0;
  dias_ += n;
  periodos_.push_back(clipped);
  return n;
}

}  // namespace kex
